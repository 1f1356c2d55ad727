/*
 * Formats an event as one line of text and appends it to a file, or to standard error when that
 * fails. AppendLogLine does not look for line breaks, so FormatLogLine flattens the text first.
 */
#include "app/LogFile.h"

#include "platform/FormatSettings.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

QString LogFileName()
{
    return QStringLiteral("orv.log");
}

QString FormatLogLine(double when, const QString& documentName, const QString& text)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Days become milliseconds, rounded half away from zero since the cast truncates: 1.5 gives
    // 129,600,000, noon on 31 December 1899.
    const qint64 msecs = static_cast<qint64>(when * 86400000.0 + (when < 0 ? -0.5 : 0.5));
    const QDateTime moment = epoch.addMSecs(msecs);
    const TFormatSettings& format = FormatSettings();
    QString flat = text;
    // The pair goes first, or it would leave two blanks.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return moment.toString(format.ShortDateFormat + QLatin1Char(' ') + format.LongTimeFormat) +
           QStringLiteral(" - file ") + documentName + QStringLiteral(": ") + flat;
}

bool AppendLogLine(const QString& fileName, const QString& line) noexcept
{
    try {
        const QByteArray bytes = line.toUtf8() + '\n';
        QFile file(fileName);
        // QFile buffers what is written, so a full disk may show only at the flush.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush())
            return true;
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Out of memory while formatting: there is nothing left to report with.
    }
    return false;
}
