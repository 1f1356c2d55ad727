/*
 * Checks the message box built by CreateMessageDialog: its buttons and their order, its keys, its
 * clipboard text and its layout. A test makes a box from a text, a kind and a set of buttons, then
 * reads its public fields, sends it keys or grabs it as a picture. Where the result code matters,
 * ExecPressing runs the box modally; elsewhere the box is only shown, or grabbed without being
 * shown. The help handler and the clipboard are shared by the whole process, while each box
 * belongs to its own test.
 */
#include "document/Language.h"
#include "document/MessageBox.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QStringList ButtonNames(const TMessageForm& form)
{
    QStringList names;
    for (const QPushButton* b : form.Buttons)
        names << b->objectName();
    return names;
}

// Runs the box modally and presses `key` once it is shown.
int ExecPressing(TMessageForm& form, int key)
{
    // exec() blocks until the box closes, so the key has to be queued beforehand; the zero timer
    // fires once exec() runs its event loop. With the form as context, the timer dies with the
    // form.
    QTimer::singleShot(0, &form, [&form, key] { QTest::keyClick(&form, static_cast<Qt::Key>(key)); });
    return form.exec();
}

} // namespace

TEST(MessageBox, ButtonsStandInTheirFixedOrderWithDefaultAndCancel)
{
    struct Case
    {
        TMsgDlgButtons buttons;
        QStringList names;
        const char* defaultName;
        int escapeResult; // -1: Escape does nothing
    };
    // The flags are combined in another order than the names expected, since a set carries no
    // order: Retry, Abort and Ignore must come out as Abort, Retry, Ignore.
    const Case cases[] = {
        {MsgButton(mbNo) | MsgButton(mbYes), {"Yes", "No"}, "Yes", mrNo},
        {MsgButton(mbCancel) | MsgButton(mbNo) | MsgButton(mbYes), {"Yes", "No", "Cancel"}, "Yes", mrCancel},
        {MsgButton(mbOK), {"OK"}, "OK", mrOk},
        {MsgButton(mbRetry) | MsgButton(mbAbort) | MsgButton(mbIgnore), {"Abort", "Retry", "Ignore"}, "Retry", -1},
        {MsgButton(mbHelp), {"Help"}, nullptr, -1},
        {MsgButton(mbYesToAll) | MsgButton(mbNoToAll) | MsgButton(mbAll) | MsgButton(mbClose),
         {"All", "NoToAll", "YesToAll", "Close"}, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char(',')).toStdString());
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(QStringLiteral("Question?"), mtConfirmation, c.buttons));
        EXPECT_EQ(ButtonNames(*form), c.names);
        QString defaultName;
        for (const QPushButton* b : form->Buttons) {
            if (b->isDefault())
                defaultName = b->objectName();
        }
        EXPECT_EQ(defaultName, c.defaultName ? QString::fromLatin1(c.defaultName) : QString());
        // The -1 also stands for a box without a cancel button, as with Abort, Retry and Ignore.
        EXPECT_EQ(form->CancelButton != nullptr, c.escapeResult != -1);
        // Escape would not close a box that has no cancel button, so exec() would never return and
        // the test would hang.
        if (c.escapeResult != -1) {
            EXPECT_EQ(ExecPressing(*form, Qt::Key_Escape), c.escapeResult);
        }
    }
}

TEST(MessageBox, EnterPressesTheDefaultAndHelpKeepsTheBoxOpen)
{
    std::unique_ptr<TMessageForm> yesNo(
        CreateMessageDialog(QStringLiteral("Delete?"), mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo)));
    EXPECT_EQ(ExecPressing(*yesNo, Qt::Key_Return), mrYes);

    int helped = -1;
    // The handler is static and captures the local `helped` by reference, so it must be reset
    // before this test returns.
    TMessageForm::HelpHandler = [&](int context, const QString&) { helped = context; };
    std::unique_ptr<TMessageForm> help(CreateMessageDialog(QStringLiteral("Info"), mtInformation, MsgButton(mbHelp)));
    help->HelpContext = 42;
    // Shown without exec(), so that control comes back here after the click and the visibility can
    // be checked.
    help->show();
    help->Buttons.front()->click();
    EXPECT_EQ(helped, 42);
    EXPECT_TRUE(help->isVisible());
    TMessageForm::HelpHandler = nullptr;
}

TEST(MessageBox, CtrlCCopiesTheBoxAsText)
{
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(QStringLiteral("Disk full"), mtError, MsgButton(mbOK)));
    form->show();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    // A rule of 27 dashes with a Windows line end; it frames the caption, the message and the
    // button row, four rules in all.
    const QString d = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(),
              d + QStringLiteral("Error\r\n") + d + QStringLiteral("Disk full\r\n") + d + QStringLiteral("OK   \r\n") + d);
}

TEST(MessageBox, LayoutWrapsLongTextsAndKeepsRoomForTheIcon)
{
    std::unique_ptr<TMessageForm> shortBox(CreateMessageDialog(QStringLiteral("x"), mtWarning, MsgButton(mbOK)));
    const QLabel* icon = shortBox->findChild<QLabel*>(QStringLiteral("Image"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    // The buttons sit below a text block at least as high as the icon.
    EXPECT_GE(shortBox->Buttons.front()->y(), icon->y() + 32);

    // 2000 characters, far too wide for one line in half a screen, with spaces to wrap at.
    const QString longText = QString(QStringLiteral("word ")).repeated(400);
    std::unique_ptr<TMessageForm> longBox(CreateMessageDialog(longText, mtInformation, MsgButton(mbOK)));
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(longBox->Message->width(), halfScreen);
    // More than three font heights shows that the text was wrapped and not cut off at the width
    // limit.
    EXPECT_GT(longBox->Message->height(), 3 * longBox->Message->fontMetrics().height());

    std::unique_ptr<TMessageForm> question(CreateMessageDialog(
        QStringLiteral("Save the changes to \"plan.orv\"?"), mtConfirmation,
        MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)));
    const QImage picture = question->grab().toImage();
    orvtest::SaveImage(picture, QStringLiteral("MessageBoxQuestion.png"));
    // The icon is drawn where it was placed, left of the message.
    const QRect ink = orvtest::InkBounds(picture.copy(question->findChild<QLabel*>(QStringLiteral("Image"))->geometry()),
                                         picture.pixel(1, 1));
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_LT(question->findChild<QLabel*>(QStringLiteral("Image"))->x(), question->Message->x());

    // A custom box with an empty button set gets neither buttons nor an icon label.
    std::unique_ptr<TMessageForm> none(CreateMessageDialog(QStringLiteral("x"), mtCustom, 0));
    EXPECT_TRUE(none->Buttons.isEmpty());
    EXPECT_EQ(none->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
}

// A translated text breaks its line where the source says "\n": the box
// shows the second sentence on a line of its own.
TEST(MessageBox, ATranslatedLineBreakStartsANewLine)
{
    // The doubled backslash puts a backslash and an "n" into the source text, as two characters;
    // the translation has to turn them into a real line break and fill in the "2".
    const QString text =
        TranslateFormat(QStringLiteral("%s clients are connected to this Server?\\nClose Orv anyway?"), {"2"});
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(text, mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo)));
    EXPECT_EQ(form->Message->text(),
              QStringLiteral("2 clients are connected to this Server?\nClose Orv anyway?"));
    const QImage picture = form->Message->grab().toImage().convertToFormat(QImage::Format_RGB32);
    orvtest::SaveImage(form->grab().toImage(), QStringLiteral("MessageBoxTwoLines.png"));
    // Two bands of ink, one above the other.
    const QRgb paper = picture.pixel(picture.width() - 1, 0);
    // A band starts at a row with ink that follows a row without: blank, ink, ink, blank, ink
    // counts as 2. The top right pixel serves as the paper colour, so it must be free of text.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = picture.pixel(x, y) != paper;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    EXPECT_EQ(bands, 2);
    const int line = form->Message->fontMetrics().height();
    EXPECT_GE(form->Message->height(), 2 * line);
}
