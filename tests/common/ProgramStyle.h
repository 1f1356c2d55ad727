#pragma once
// The program's own style for the length of a test, as users see the
// components: menus drawn flat over the platform's style. The style that was
// in place comes back afterwards, so that tests of one program stay apart.
#include "components/FlatMenu.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace orvtest {

class TProgramStyle
{
public:
    TProgramStyle() : FBaseName(QApplication::style()->name())
    {
        if (dynamic_cast<TFlatMenuStyle*>(QApplication::style()))
            return;
        InstallFlatMenus();
        FInstalled = true;
    }
    ~TProgramStyle()
    {
        if (FInstalled)
            QApplication::setStyle(QStyleFactory::create(FBaseName));
    }
    TProgramStyle(const TProgramStyle&) = delete;
    TProgramStyle& operator=(const TProgramStyle&) = delete;

private:
    QString FBaseName;
    bool FInstalled = false;
};

} // namespace orvtest
