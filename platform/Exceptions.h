#pragma once
// The program's base exception: a user-readable message (already translated
// where it reaches the user) and an optional help context.
#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message, int helpContext = 0)
        : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()), FHelpContext(helpContext)
    {
    }

    const QString& Message() const noexcept { return FMessage; }
    int HelpContext() const noexcept { return FHelpContext; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
    int FHelpContext;
};

// Declares an exception class deriving from `Base` with the same constructors.
#define ORV_DECLARE_EXCEPTION(Name, Base)                                                                              \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    }

ORV_DECLARE_EXCEPTION(EStreamError, Exception);
ORV_DECLARE_EXCEPTION(EReadError, EStreamError);
ORV_DECLARE_EXCEPTION(EWriteError, EStreamError);
ORV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
ORV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
ORV_DECLARE_EXCEPTION(EConvertError, Exception);
