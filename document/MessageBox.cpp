/*
 * Builds a dialog from a message, a kind and a set of button bits, runs it and returns the chosen
 * modal result. MessageDlg passes on to MessageDlgPosHelp, which takes the form from
 * CreateMessageDialog, adds the help data, places it and runs exec. CreateMessageDialog measures
 * first and creates the labels and buttons afterwards, because their positions depend on the total
 * width. A button ends the box through done with its result from kButtons, except Help, which
 * calls HelpHandler. Escape clicks CancelButton, while CancelModalWindows calls done directly.
 */
#include "document/MessageBox.h"

#include "document/Language.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <array>
#include <cmath>

std::function<void(int, const QString&)> TMessageForm::HelpHandler;

namespace {

struct TButtonKind
{
    const char* Name;
    const char* Caption;
    int Result;
};

// The index is the TMsgDlgBtn value: the loops test bit 1 << kind and compare kind with mbHelp, so
// this order must match the enum. It is also the order from left to right on screen. Help has
// mrNone because its click does not close the box.
constexpr std::array<TButtonKind, 12> kButtons = {{
    {"Yes", "Yes", mrYes},
    {"No", "No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "Abort", mrAbort},
    {"Retry", "Retry", mrRetry},
    {"Ignore", "Ignore", mrIgnore},
    {"All", "All", mrAll},
    {"NoToAll", "No to all", mrNoToAll},
    {"YesToAll", "Yes to all", mrYesToAll},
    {"Help", "Help", mrNone},
    {"Close", "Close", mrClose},
}};

// Indexed by TMsgDlgType from mtWarning to mtConfirmation. mtCustom has no entry and must be
// handled before the lookup.
const char* const kTitles[] = {"Warning", "Error", "Information", "Confirm"};

// Widths of the translated captions, measured the first time each is shown.
std::array<int, 12>& CaptionWidths()
{
    // Zero marks a caption that has not been measured yet.
    static std::array<int, 12> widths{};
    return widths;
}

// Turns layout units into pixels, rounded to the nearest: horizontal units are quarters of the
// average character width, vertical ones eighths of the character height. With a width of 7, 50
// units give 50 * 7 / 4 = 87.5, so 88.
int Scaled(int value, int unit, int divisor)
{
    return static_cast<int>(std::lround(double(value) * unit / divisor));
}

QSize AverageCharSize(const QFontMetrics& metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

QStyle::StandardPixmap IconFor(TMsgDlgType type)
{
    // The default serves mtConfirmation; mtCustom shows no icon, so it is not looked up.
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

} // namespace

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent)
{
    // Must be set before anything is measured, since CreateMessageDialog takes its metrics from
    // the form's font.
    setFont(QApplication::font("QMessageBox"));
}

QString TMessageForm::GetFormText() const
{
    const QString divider = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
    QString captions;
    for (const QPushButton* button : Buttons)
        captions += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return divider + windowTitle() + QStringLiteral("\r\n") + divider + (Message ? Message->text() : QString()) +
           QStringLiteral("\r\n") + divider + captions + QStringLiteral("\r\n") + divider;
}

void TMessageForm::WriteToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Exception(TranslateText(QStringLiteral("Cannot open clipboard")));
    clipboard->setText(text);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must be Ctrl alone: Ctrl+Shift+C goes on to QDialog, as does Escape, which
    // QDialog turns into a call of reject.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        WriteToClipboard(GetFormText());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog::reject is not called, so without a CancelButton the box stays open. The click runs the
// button's own handler and so gives its result, for example mrNo in a Yes/No box. Closing the
// window arrives here too, through QDialog.
void TMessageForm::reject()
{
    // Escape answers only through a button that stands for it.
    if (CancelButton)
        CancelButton->click();
}

TMessageForm* CreateMessageDialog(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    auto* form = new TMessageForm();
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const QFontMetrics metrics(form->font());
    const QSize unit = AverageCharSize(metrics);
    const int horzMargin = Scaled(8, unit.width(), 4);
    const int vertMargin = Scaled(8, unit.height(), 8);
    const int horzSpacing = Scaled(10, unit.width(), 4);
    const int vertSpacing = Scaled(10, unit.height(), 8);
    int buttonWidth = Scaled(50, unit.width(), 4);
    auto& widths = CaptionWidths();
    // All buttons share one width: that of the widest caption asked for, but at least 50 units.
    for (size_t kind = 0; kind < kButtons.size(); ++kind) {
        if (!(buttons & (1u << kind)))
            continue;
        if (widths[kind] == 0)
            widths[kind] = metrics.horizontalAdvance(TranslateText(QString::fromLatin1(kButtons[kind].Caption))) + 8;
        buttonWidth = std::max(buttonWidth, widths[kind]);
    }
    const int buttonHeight = Scaled(14, unit.height(), 8);
    const int buttonSpacing = Scaled(4, unit.width(), 4);

    // The message wraps at half the screen's width.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int wrapWidth = screen ? screen->geometry().width() / 2 : 640;
    // A translated text breaks its lines with a carriage return, which a
    // label would draw as a blank: every break becomes a line feed.
    QString message = msg;
    // CRLF must go first; otherwise its carriage return would become a second line feed and double
    // the break.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString text = message;
    text.replace(QLatin1Char('\t'), QStringLiteral("        "));
    const QRect textRect = metrics.boundingRect(QRect(0, 0, wrapWidth, 0), Qt::TextWordWrap, text);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();
    const bool hasIcon = type != mtCustom;
    // The icon takes 32 pixels plus the spacing. With a text 200 wide and a spacing of 18 the
    // block is 250 wide.
    const int blockWidth = hasIcon ? textWidth + horzSpacing + 32 : textWidth;
    const int blockHeight = hasIcon ? std::max(textHeight, 32) : textHeight;
    int count = 0;
    for (size_t kind = 0; kind < kButtons.size(); ++kind)
        count += (buttons & (1u << kind)) ? 1 : 0;
    // There is one gap fewer than buttons: two buttons of 88 with a spacing of 7 take 183.
    const int groupWidth = count > 0 ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(blockWidth, groupWidth) + 2 * horzMargin;
    const int clientHeight = blockHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    form->setFixedSize(clientWidth, clientHeight);

    form->setWindowTitle(type == mtCustom ? QApplication::applicationDisplayName()
                                          : TranslateText(QString::fromLatin1(kTitles[type])));
    if (hasIcon) {
        auto* image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(IconFor(type), nullptr, form).pixmap(32, 32));
        image->setGeometry(horzMargin, vertMargin, 32, 32);
    }
    auto* label = new QLabel(form);
    label->setObjectName(QStringLiteral("Message"));
    label->setWordWrap(true);
    // Plain text keeps QLabel from taking a message that contains tags for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(message);
    // Starts the text right of the icon: 250 - 200 + 14 = 64, which is the margin of 14, the
    // icon's 32 and the spacing of 18. Without an icon only the margin remains.
    int left = blockWidth - textWidth + horzMargin;
    if (form->layoutDirection() == Qt::RightToLeft)
        left = clientWidth - left - textWidth;
    label->setGeometry(left, vertMargin, textWidth, textHeight);
    form->Message = label;

    // mbRetry is the fallback even when it was not asked for; then no button matches in the loop
    // below and none is made the default.
    const TMsgDlgBtn defaultKind = (buttons & MsgButton(mbOK))    ? mbOK
                                   : (buttons & MsgButton(mbYes)) ? mbYes
                                                                  : mbRetry;
    // A box with OK alone answers Escape with mrOk. Without Cancel, No or OK, CancelButton stays
    // null.
    const TMsgDlgBtn cancelKind = (buttons & MsgButton(mbCancel)) ? mbCancel
                                  : (buttons & MsgButton(mbNo))   ? mbNo
                                                                  : mbOK;
    int x = (clientWidth - groupWidth) / 2;
    const int top = blockHeight + vertMargin + vertSpacing;
    for (size_t kind = 0; kind < kButtons.size(); ++kind) {
        if (!(buttons & (1u << kind)))
            continue;
        auto* button = new QPushButton(TranslateText(QString::fromLatin1(kButtons[kind].Caption)), form);
        button->setObjectName(QString::fromLatin1(kButtons[kind].Name));
        button->setGeometry(x, top, buttonWidth, buttonHeight);
        // An auto-default button would take over Enter from the default button as soon as it has
        // the focus.
        button->setAutoDefault(false);
        x += buttonWidth + buttonSpacing;
        const int result = kButtons[kind].Result;
        // Help leaves the modal loop running. The handler and the help data are read at the click,
        // so MessageDlgPosHelp can set them after the form is built.
        if (kind == mbHelp) {
            QObject::connect(button, &QPushButton::clicked, form, [form] {
                if (TMessageForm::HelpHandler)
                    TMessageForm::HelpHandler(form->HelpContext, form->HelpFile);
            });
        } else {
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        if (kind == size_t(defaultKind)) {
            button->setDefault(true);
            button->setFocus();
        }
        if (kind == size_t(cancelKind))
            form->CancelButton = button;
        form->Buttons << button;
    }
    return form;
}

int MessageDlgPosHelp(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y,
                      const QString& helpFileName)
{
    // Owns the form until exec has returned; the labels and buttons are its children and go with
    // it.
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(msg, type, buttons));
    form->HelpContext = helpContext;
    form->HelpFile = helpFileName;
    form->setWindowTitle(TranslateText(form->windowTitle()));
    QPoint position = form->pos();
    if (x >= 0)
        position.setX(x);
    if (y >= 0)
        position.setY(y);
    // A negative coordinate means not given. If just one is given, the other keeps the form's
    // current position; if both are missing, the box is centred on the primary screen.
    if (x < 0 && y < 0) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            position = screen->geometry().center() - QPoint(form->width() / 2, form->height() / 2);
    }
    form->move(position);
    return form->exec();
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    return MessageDlgPosHelp(msg, type, buttons, helpContext, -1, -1, QString());
}

bool CancelModalWindows()
{
    bool found = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // exec makes a dialog modal while it runs, so an open message box passes this test.
        if (!dialog || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal)
            continue;
        // TMessageForm has no Q_OBJECT macro, so it is recognised by dynamic_cast.
        // QProgressDialog::cancel also sets wasCanceled, which done would not.
        found = true;
        // Straight to the result: a dialog's own reject may ask something
        // first, and a message box without a Cancel button ignores Escape.
        if (auto* progress = qobject_cast<QProgressDialog*>(dialog))
            progress->cancel();
        else if (dynamic_cast<TMessageForm*>(dialog))
            dialog->done(mrCancel);
        else
            dialog->done(QDialog::Rejected);
    }
    return found;
}
