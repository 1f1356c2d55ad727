/*
 * Draws a flat look over native Qt widgets, form by form. A TFlatMenu sorts each widget of its
 * form by kind and container and attaches a TControlSubClass to those its two sets allow. That
 * object filters the widget's events, tracks hover and press state, lets the widget paint itself
 * and then calls back into PaintControl() to paint over it. One shared TFlatMenuManager picks a
 * current component, which also restyles top-level windows that have no component, and passes
 * their controls to a successor when it leaves. Components must register through Loaded() before
 * the manager sees them.
 */
#include "components/FlatMenuControls.h"

#include "components/ExCtrls.h"
#include "components/GripPainting.h"
#include "components/UpDown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <typeinfo>

namespace {

// Made by the first TFlatMenu and deleted by a TFlatMenu destructor that finds no other live
// component in the list. It is null outside that span, so callers test it first.
TFlatMenuManager* GManager = nullptr;

// The room a scroll bar takes across: the width of a combo box's button and of a check box's cell.
constexpr int ScrollBarExtent = 17;

// Of this class itself, not of a class derived from it (the program's own
// widgets carry no meta-object of their own, so the C++ type decides).
template <typename T> bool IsExactly(const QWidget* widget)
{
    // Dereferencing makes typeid look up the dynamic type, so the pointer must not be null: typeid
    // throws std::bad_typeid for a dereferenced null pointer.
    return typeid(*widget) == typeid(T);
}

// A tool button a tool bar made for one of its actions: the bar's own, not a speed button on it.
bool IsToolBarsOwnButton(const QWidget* control)
{
    const auto* button = qobject_cast<const QToolButton*>(control);
    const auto* bar = qobject_cast<const QToolBar*>(control->parentWidget());
    // Having a default action is not enough, since a button placed on the bar by hand can have one
    // too. The bar must name this very button as the widget it made for the action.
    return button && bar && button->defaultAction() && bar->widgetForAction(button->defaultAction()) == button;
}

// The central part of a main window counts as the window itself.
bool IsFormSurface(const QWidget* widget)
{
    if (widget->isWindow())
        return true;
    const auto* main = qobject_cast<const QMainWindow*>(widget->parentWidget());
    return main && main->centralWidget() == widget;
}

bool IsTabPage(const QWidget* widget)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the chain is page, stack, tab
    // widget. A page of a stack that stands alone fails the second test.
    const QWidget* stack = widget->parentWidget();
    return stack && qobject_cast<const QStackedWidget*>(stack) &&
           qobject_cast<const QTabWidget*>(stack->parentWidget());
}

TColor T(const QColor& colour)
{
    return QColorToColor(colour);
}

// An aliased one-pixel outline just inside `r`.
void Frame(QPainter& p, const QRect& r, const QColor& colour)
{
    // An empty rectangle would turn negative after the adjustment below and still leave a line, so
    // nothing is drawn for it.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect() covers one pixel more than the rectangle's size each way. A
    // 10 by 10 rectangle at 0 is passed as 9 by 9 and paints pixels 0 to 9.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// The check mark of a box, in the lines the menus use for theirs.
void CheckMark(QPainter& p, const QRect& box, const QColor& colour)
{
    // The strokes are fixed offsets that fit the 13-pixel box PaintCheckBox() passes. For a box at
    // 0,0 the corners are l = t = 1 and r = b = 12: three short strokes fall from about 2,5 to
    // 5,10 and two long ones rise from 5,9 to 10,2. Another box size would pull the strokes apart,
    // as some ends hang on the top and others on the bottom.
    const int l = box.left() + 1;
    const int t = box.top() + 1;
    const int r = box.right();
    const int b = box.bottom();
    p.setPen(colour);
    p.drawLine(l + 1, t + 4, l + 4, b - 2);
    p.drawLine(l + 1, t + 5, l + 4, b - 3);
    p.drawLine(l + 2, t + 4, l + 5, b - 3);
    p.drawLine(l + 4, b - 3, r - 2, t + 1);
    p.drawLine(l + 4, b - 2, r - 2, t + 2);
}

// Bevel lines of `width` pixels: `topLeft` along the top and left, `bottomRight` along the others.
void Bevel(QPainter& p, QRect r, int width, const QColor& topLeft, const QColor& bottomRight)
{
    // Each turn draws one ring and steps inwards, and it stops once a side is down to one pixel,
    // whatever the width asked for. The bottom and right lines come second, so the top right and
    // bottom left corners take their colour.
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

// --- Kinds --------------------------------------------------------------------------------------------------

bool FlatControlKind(const QWidget* control, TFlatControl& kind)
{
    // The order matters where classes overlap: TUpDown is tested ahead of the general tool button,
    // and QListWidget ahead of QListView, from which it derives. When nothing matches, `kind` is
    // left as it was, so callers must look at the result before using it.
    if (qobject_cast<const QComboBox*>(control))
        kind = xcCombo;
    else if (qobject_cast<const QLineEdit*>(control))
        kind = xcEdit;
    else if (qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control))
        kind = xcMemo;
    else if (qobject_cast<const QCheckBox*>(control))
        kind = xcCheckBox;
    else if (qobject_cast<const QRadioButton*>(control))
        kind = xcRadioButton;
    else if (const auto* push = qobject_cast<const QPushButton*>(control))
        kind = push->icon().isNull() ? xcButton : xcBitBtn;
    else if (dynamic_cast<const TUpDown*>(control))
        kind = xcUpDown;
    else if (qobject_cast<const QToolButton*>(control) && !IsToolBarsOwnButton(control))
        kind = xcSpeedButton;
    else if (dynamic_cast<const TCanvasPanel*>(control) || IsExactly<QFrame>(control))
        kind = xcPanel;
    else if (qobject_cast<const QListWidget*>(control))
        kind = xcListBox;
    else if (qobject_cast<const QListView*>(control))
        kind = xcListView;
    else
        return false;
    return true;
}

// Sorts a control by what its direct parent is. The special parents come before the plain panel
// test, because a tab page, a central widget or a scroll area's content is often a bare QWidget
// and would otherwise count as a panel. On false `kind` is not set.
bool FlatContainerKind(const QWidget* control, TFlatContainer& kind)
{
    const QWidget* parent = control->parentWidget();
    // A window is no one's content, even when it has a parent that owns it.
    if (!parent || control->isWindow())
        return false;
    if (qobject_cast<const QToolBar*>(parent))
        kind = xccToolbar;
    else if (IsTabPage(parent) || qobject_cast<const QTabWidget*>(parent))
        kind = xccTabSheet;
    else if (IsFormSurface(parent))
        kind = xccForm;
    else if (parent->parentWidget() && qobject_cast<const QScrollArea*>(parent->parentWidget()->parentWidget()) &&
             static_cast<const QScrollArea*>(parent->parentWidget()->parentWidget())->widget() == parent)
        kind = xccScrollBox;
    else if (dynamic_cast<const TCanvasPanel*>(parent) || IsExactly<QFrame>(parent) || IsExactly<QWidget>(parent))
        kind = xccPanel;
    else
        return false;
    return true;
}

// An object without a "Tag" property yields an invalid QVariant, which converts to 0. Two values
// matter here: 999 keeps a control, its direct children or a whole form from being restyled, and
// 1000 derives the resting face of combo boxes, buttons and up-downs from the parent's colour.
int ObjectTag(const QObject* object)
{
    return object ? object->property("Tag").toInt() : 0;
}

// --- The component ------------------------------------------------------------------------------------------

TFlatMenu::TFlatMenu(QWidget* form) : QObject(form), FForm(form)
{
    DrawMenuBar = false;
    CreateFlatMenuManager();
    // The form's own widgets are made after the component: it joins the
    // manager once they are, when the event loop turns.
    QMetaObject::invokeMethod(
        this, [this] { Loaded(); }, Qt::QueuedConnection);
    // On the application object the filter sees the events of every widget, which is how tool
    // buttons created later are noticed.
    qApp->installEventFilter(this);
}

// The order counts. The manager goes first, while the restyling objects are still children of this
// component, so that it can move controls on other forms to a successor. What is left after that
// belongs to this component alone and is deleted.
TFlatMenu::~TFlatMenu()
{
    qApp->removeEventFilter(this);
    if (GManager) {
        GManager->Delete(this);
        if (std::none_of(GManager->FlatMenuList.begin(), GManager->FlatMenuList.end(),
                         [this](const QPointer<TFlatMenu>& m) { return m && m != this; }))
            FreeFlatMenuManager();
    }
    // The controls still restyled by this component look native again.
    for (TControlSubClass* sub : SubClasses())
        delete sub;
}

// Runs once, from the queued call in the constructor. That call is bound to this object, so Qt
// drops it if the component is destroyed before the loop turns.
void TFlatMenu::Loaded()
{
    if (FLoaded)
        return;
    FLoaded = true;
    if (GManager)
        GManager->Add(this);
}

// Walks the component's own form only. Controls it restyled on other forms are let go later, when
// their TControlSubClass sees the next event and finds the component inactive.
void TFlatMenu::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (FForm) {
        ActivateComponents(FForm, value, true);
        FForm->update();
    }
    // The menus follow: drawn flat again, or handed to the style under the flat one.
    TFlatMenuStyle::RefreshMenus();
    // With no current component in charge, this one may now qualify, so the manager searches
    // again.
    if (value && GManager && FLoaded && !GManager->CurrentFlatMenu() && !FDisableSubclassing)
        GManager->UpdateActiveFlatMenu(nullptr);
}

// Releases everything under the old set and takes it back under the new one. ActivateComponent()
// skips whatever the sets exclude, also when releasing, so assigning the new value first would
// leave the dropped kinds restyled. Going from edits and combos to edits alone releases both, then
// takes only the edits.
template <typename Set> void TFlatMenu::ChangeRestyledSet(Set& field, Set value)
{
    if (!FActive || !FForm) {
        field = value;
        return;
    }
    FActive = false;
    ActivateComponents(FForm, false, true);
    field = value;
    FActive = true;
    ActivateComponents(FForm, true, true);
}

void TFlatMenu::SetFlatControls(TFlatControls value)
{
    ChangeRestyledSet(FFlatControls, value);
}

void TFlatMenu::SetFlatContainers(TFlatContainers value)
{
    ChangeRestyledSet(FFlatContainers, value);
}

void TFlatMenu::SetDisableSubclassing(bool value)
{
    if (!GManager || value == FDisableSubclassing)
        return;
    const bool old = FDisableSubclassing;
    FDisableSubclassing = value;
    // Passing itself as the leaving component keeps the controls on its own form restyled by it.
    // Those on other forms go to a successor or turn native again.
    if (GManager->CurrentFlatMenu() == this)
        GManager->UpdateActiveFlatMenu(this);
    else if (!GManager->CurrentFlatMenu() && !old)
        GManager->UpdateActiveFlatMenu(nullptr);
}

void TFlatMenu::ActivateComponents(QWidget* container, bool activate, bool redraw)
{
    if (!container)
        return;
    const QWidget* window = container->window();
    // The search is recursive and leaves out the container itself. Nested panels therefore need no
    // further calls.
    for (QWidget* widget : container->findChildren<QWidget*>()) {
        // Dialogs the form owns are forms of their own.
        if (widget->window() == window)
            ActivateComponent(widget, activate, redraw);
    }
}

// Attaches or releases the restyling of one control. Its kind and its container must both be in
// the sets, for releasing as well as attaching.
void TFlatMenu::ActivateComponent(QWidget* component, bool activate, bool redraw)
{
    TFlatControl kind;
    TFlatContainer container;
    if (!component || !FlatControlKind(component, kind) || !FFlatControls.Contains(kind) ||
        !FlatContainerKind(component, container) || !FFlatContainers.Contains(container))
        return;
    // The tag 999 blocks attaching only. A control tagged after it was restyled can still be
    // released.
    if (activate && ObjectTag(component) != 999 && ObjectTag(component->parentWidget()) != 999) {
        // One restyling per control, whichever component made it.
        bool restyled = false;
        if (GManager) {
            for (const QPointer<TFlatMenu>& menu : GManager->FlatMenuList) {
                for (TControlSubClass* sub : menu ? menu->SubClasses() : QList<TControlSubClass*>())
                    restyled = restyled || sub->Control() == component;
            }
        }
        // This component's own objects are checked apart from the list, because it is not in
        // FlatMenuList until Loaded() has run. Objects already given back have a null Control()
        // and do not count, so a control can be taken again in the same pass that released it.
        for (TControlSubClass* sub : SubClasses())
            restyled = restyled || sub->Control() == component;
        if (!restyled)
            new TControlSubClass(this, component);
    } else if (!activate) {
        // Let go at once: the control paints itself natively from its next paint on.
        for (TControlSubClass* sub : SubClasses()) {
            if (sub->Control() == component)
                sub->Restore();
        }
    }
    if (redraw)
        component->update();
}

// Restyles one control even if its kind is not in FFlatControls, by widening that set for the
// length of the call. The container set and the tag 999 still apply.
void TFlatMenu::InitComponent(QWidget* component)
{
    const TFlatControls saved = FFlatControls;
    FFlatControls = TFlatControls::All();
    ActivateComponent(component, true, true);
    FFlatControls = saved;
}

// Builds a fresh list on each call. Callers can therefore delete or reparent the objects while
// looping over it without disturbing the loop.
QList<TControlSubClass*> TFlatMenu::SubClasses() const
{
    QList<TControlSubClass*> list;
    for (QObject* child : children()) {
        if (auto* sub = dynamic_cast<TControlSubClass*>(child))
            list.append(sub);
    }
    return list;
}

bool TFlatMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Tool buttons added to the form later are restyled as they first show.
    if (event->type() == QEvent::Polish && FActive && AutoDetect && FForm) {
        auto* widget = qobject_cast<QToolButton*>(watched);
        if (widget && widget->window() == FForm->window())
            ActivateComponent(widget, true, true);
    }
    return false;
}

// The palette's cache key serves as the change test, so the colours are derived again only after
// the form's palette has changed. The reference points at the cached member, whose contents a
// later call may replace.
const TFlatMenuColors& TFlatMenu::Colors() const
{
    const QPalette palette = FForm ? FForm->palette() : QApplication::palette();
    if (palette.cacheKey() != FPaletteKey) {
        FColors = DeriveColors(palette, true);
        FPaletteKey = palette.cacheKey();
    }
    return FColors;
}

QColor TFlatMenu::C(TColor color) const
{
    return ColorToQColor(color, FForm ? FForm->palette() : QApplication::palette());
}

// A control without a parent stands in for its own parent, so the result is usable for a top-level
// widget too.
QColor TFlatMenu::ParentColor(const QWidget* control) const
{
    const QWidget* parent = control->parentWidget() ? control->parentWidget() : control;
    return parent->palette().color(parent->backgroundRole());
}

// --- Painting -----------------------------------------------------------------------------------------------

void TFlatMenu::PaintControl(TControlSubClass& sub, QPainter& painter, QWidget* target)
{
    QWidget* control = sub.Control();
    if (!control)
        return;
    // Focus is read afresh at each paint and not kept through events. That is why TakeStateFrom()
    // need not copy it.
    sub.Focused = control->hasFocus();
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (sub.Kind()) {
    case xcCombo:
        PaintCombo(sub, painter);
        break;
    case xcEdit:
    case xcMemo:
        PaintEdit(sub, painter);
        break;
    case xcCheckBox:
        PaintCheckBox(sub, painter, false);
        break;
    case xcRadioButton:
        PaintCheckBox(sub, painter, true);
        break;
    case xcBitBtn:
        PaintButton(sub, painter, true, false);
        break;
    case xcButton:
        PaintButton(sub, painter, false, false);
        break;
    case xcUpDown:
        // The event filter also sits on the two halves of an up-down. Each half is painted during
        // its own paint event, and the body between them gets nothing on top.
        if (target != control)
            PaintUpDownButton(sub, painter, target);
        break;
    case xcSpeedButton:
        if (control->isVisible())
            PaintButton(sub, painter, true, true);
        break;
    case xcPanel:
        PaintPanel(sub, painter);
        break;
    case xcListBox:
    case xcListView:
        PaintListBox(sub, painter);
        break;
    default:
        break;
    }
}

void TFlatMenu::PaintCombo(TControlSubClass& sub, QPainter& p)
{
    auto* combo = static_cast<QComboBox*>(sub.Control());
    const TFlatMenuColors& c = Colors();
    const QColor parent = ParentColor(combo);
    const QColor own = combo->palette().color(QPalette::Base);
    const bool tag1000 = ObjectTag(combo) == 1000;
    QColor arrow = combo->isEnabled() ? QColor(Qt::black) : QColor(Qt::white);
    QColor frame;
    QColor button;
    if (sub.Highlighted) {
        frame = C(c.PaintSelectBorderColor);
        button = C(c.PaintSelectColor);
    } else {
        frame = own;
        button = tag1000 ? C(NewColor(T(parent), FaceLightening, combo->palette())) : C(clBtnFace);
        if (sub.Focused) {
            frame = C(NewColor(c.PaintSelectBorderColor, 60, combo->palette()));
            button = C(c.CheckBoxFillColor);
        }
    }
    // An open list comes last and overrides both the hot and the focused colours.
    if (combo->view() && combo->view()->isVisible()) {
        frame = C(c.PaintSelectBorderColor);
        arrow = Qt::white;
        button = C(c.CheckBoxFillSelectedColor);
    }
    QRect r = combo->rect();
    // A ring and a second top row in the parent's colour hide the native border, which makes the
    // box look slightly smaller than the widget at rest.
    Frame(p, r, parent);
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), parent);
    r.adjust(1, 2, -1, -2);
    if (sub.Highlighted || sub.Focused)
        r.adjust(-1, -1, 1, 1);
    Frame(p, r, own);
    // The outline is one pixel taller than the ring before it, so that ring's bottom row stays
    // visible in the combo's own colour. The button below is made one pixel taller to cover it.
    Frame(p, r.adjusted(0, 0, 0, 1), frame);
    r.adjust(1, 1, -1, -1);
    const bool rtl = combo->layoutDirection() == Qt::RightToLeft;
    // The extra pixel makes up for the frame growing when hot or focused. In a combo 100 wide the
    // inside ends at pixel 97 at rest and the button takes 80 to 97. Hot, the inside ends at 98
    // and 19 pixels again start at 80, so the button's inner edge does not jump.
    const int width = ScrollBarExtent + 1 + (sub.Highlighted || sub.Focused ? 1 : 0);
    const QRect b = rtl ? QRect(r.left(), r.top(), width, r.height() + 1)
                        : QRect(r.right() + 1 - width, r.top(), width, r.height() + 1);
    p.fillRect(b, button);
    // The button's edge next to the text.
    const int edge = rtl ? b.right() + 1 : b.left() - 1;
    p.fillRect(QRect(edge, r.top(), 1, r.height() + 1), frame);
    const int x = rtl ? b.left() + 5 : b.right() - 9;
    const int y = b.top() + (b.height() - 3) / 2;
    // Three centred rows of 5, 3 and 1 pixels make the arrow pointing down.
    p.fillRect(QRect(x, y, 5, 1), arrow);
    p.fillRect(QRect(x + 1, y + 1, 3, 1), arrow);
    p.fillRect(QRect(x + 2, y + 2, 1, 1), arrow);
}

// The one-pixel outline of edits, memos and lists; the native frame inside
// it is covered by the control's own colour, so that it reads flat.
static void FlatOutline(QPainter& p, QWidget* control, int frameWidth, const QColor& outline)
{
    const QColor own = control->palette().color(QPalette::Base);
    const QRect r = control->rect();
    // Ring 0 is left for the outline. A native frame of 2 gets ring 1 in the control's own colour,
    // while a frame of 1 skips the loop.
    for (int i = 1; i < frameWidth; ++i)
        Frame(p, r.adjusted(i, i, -i, -i), own);
    Frame(p, r, outline);
}

static int NativeFrameWidth(const QWidget* control)
{
    // Memos and lists are QFrames and know their width. QLineEdit is not one, so its width comes
    // from the style, and only while its frame is switched on. The callers raise 0 to 1, so an
    // outline is drawn in either case.
    if (const auto* frame = qobject_cast<const QFrame*>(control))
        return frame->frameWidth();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->hasFrame() ? control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control) : 0;
    return 0;
}

void TFlatMenu::PaintEdit(TControlSubClass& sub, QPainter& p)
{
    QWidget* edit = sub.Control();
    const QPalette& palette = edit->palette();
    const QColor parent = ParentColor(edit);
    QColor outline;
    // A borderless edit normally gets an outline in its own colour, which does not show. Under the
    // mouse without focus it gets the average of that colour and a lighter parent colour: channels
    // of 255 and 215 give 235.
    if (!sub.SavedBorder) {
        const QColor own = palette.color(QPalette::Base);
        outline = own;
        if (sub.Highlighted && !sub.Focused) {
            const QColor light = C(NewColor(T(parent), 40, palette));
            outline = QColor((own.red() + light.red()) / 2, (own.green() + light.green()) / 2,
                             (own.blue() + light.blue()) / 2);
        }
    } else if (!sub.Highlighted && !sub.Focused) {
        outline = C(GetShadeColor(T(parent), 60, palette));
    } else {
        outline = C(NewColor(Colors().PaintSelectBorderColor, 60, palette));
    }
    FlatOutline(p, edit, std::max(1, NativeFrameWidth(edit)), outline);
}

void TFlatMenu::PaintListBox(TControlSubClass& sub, QPainter& p)
{
    QWidget* list = sub.Control();
    const QPalette& palette = list->palette();
    const QColor parent = ParentColor(list);
    QColor outline;
    if (!sub.Highlighted && !sub.Focused)
        outline = sub.SavedBorder ? C(GetShadeColor(T(parent), 60, palette)) : parent;
    else
        outline = C(NewColor(Colors().PaintSelectBorderColor, sub.SavedBorder ? 60 : 80, palette));
    FlatOutline(p, list, std::max(1, NativeFrameWidth(list)), outline);
}

void TFlatMenu::PaintCheckBox(TControlSubClass& sub, QPainter& p, bool radio)
{
    auto* button = static_cast<QAbstractButton*>(sub.Control());
    const TFlatMenuColors& c = Colors();
    const QRect client = button->rect().adjusted(0, radio ? 4 : 3, 0, radio ? -4 : -3);
    const int size = ScrollBarExtent;
    // The caption stands right of the box, or left of it in a right-to-left window.
    const bool rtl = button->layoutDirection() == Qt::RightToLeft;
    // The cell is centred on the height. In a check box 23 high the client spans 3 to 19, so the
    // cell starts at 3 and the 13-pixel box inside it at 5. A radio button of that height has a
    // client of 15 from 4, and 4 + (15 - 17) / 2 gives 3 again.
    const QRect cell(rtl ? client.right() + 1 - size : client.left(), client.top() + (client.height() - size) / 2, size,
                     size);
    // The whole column is filled, not just the cell, to wipe out the indicator the control has
    // already painted for itself.
    p.fillRect(QRect(cell.left(), 0, size, button->height()), button->palette().color(button->backgroundRole()));
    const QRect box = cell.adjusted(2, 2, -2, -2);
    const auto* check = qobject_cast<const QCheckBox*>(button);
    const bool grayed = check && check->checkState() == Qt::PartiallyChecked;
    const bool pressed = sub.MouseDown || sub.SpaceDown;
    QColor fill = C(clWindow);
    QColor frame = C(clBtnShadow);
    if (sub.Highlighted || sub.Focused) {
        fill = C(c.PaintSelectColor);
        frame = C(c.PaintSelectBorderColor);
    }
    // Later tests win: pressed replaces the hot fill, and the half-checked grey replaces both. For
    // the mark further down, the disabled colour has the last word.
    if (pressed)
        fill = C(c.CheckBoxFillSelectedColor);
    if (grayed)
        fill = QColor(0xC0, 0xC0, 0xC0);
    p.setPen(frame);
    p.setBrush(fill);
    if (radio) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the
        // antialiased circle sharp and inside the box.
        p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        if (button->isChecked()) {
            const QColor dot = button->isEnabled() ? C(clHighlight) : C(c.PaintDisabledColor);
            p.setPen(dot);
            p.setBrush(dot);
            p.drawEllipse(QRectF(box.adjusted(3, 3, -3, -3)).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        return;
    }
    p.fillRect(box, fill);
    Frame(p, box, frame);
    p.setBrush(Qt::NoBrush);
    if (button->isChecked() || grayed) {
        QColor mark = C(clHighlight);
        if (grayed)
            mark = QColor(0x80, 0x80, 0x80);
        if (pressed)
            mark = C(clWindow);
        if (!button->isEnabled())
            mark = C(c.PaintDisabledColor);
        CheckMark(p, box, mark);
    }
}

void TFlatMenu::PaintButton(TControlSubClass& sub, QPainter& p, bool bitmap, bool speed)
{
    auto* button = static_cast<QAbstractButton*>(sub.Control());
    const TFlatMenuColors& c = Colors();
    const QPalette& palette = button->palette();
    const QColor parent = ParentColor(button);
    const bool tag1000 = ObjectTag(button) == 1000;
    auto* tool = speed ? static_cast<QToolButton*>(button) : nullptr;
    const bool flat = tool && tool->autoRaise();
    // A flat speed button looks hot only while the mouse is really over it.
    const bool highlighted = sub.Highlighted && (!flat || button->underMouse());
    // isDown() adds presses that reach the button without passing the filter as a mouse or space
    // event, such as animateClick().
    const bool pressed = sub.MouseDown || sub.SpaceDown || button->isDown();
    QColor face = highlighted ? C(NewColor(tag1000 ? T(parent) : clBtnFace, HotFaceLightening, palette))
                              : (tag1000 ? C(NewColor(T(parent), FaceLightening, palette)) : C(c.PaintIconBackColor));
    QColor frame = highlighted || sub.Focused ? C(NewColor(c.PaintSelectBorderColor, 60, palette)) : C(clBtnShadow);
    if (flat)
        face = highlighted ? C(c.PaintSelectColor) : parent;
    if (pressed)
        face = C(c.CheckBoxFillSelectedColor);
    // Runs after the pressed test, so a checked speed button keeps its checked face while it is
    // held down.
    if (speed && button->isChecked()) {
        face = highlighted ? C(c.CheckBoxFillSelectedColor) : C(c.CheckBoxFillColor);
        frame = C(c.PaintSelectBorderColor);
    }
    if (!button->isEnabled())
        frame = C(clBtnShadow);
    const QRect r = button->rect();
    p.fillRect(r, parent);
    // Flat speed buttons at rest show no frame at all.
    const bool framed = !flat || highlighted || pressed || button->isChecked();
    p.setPen(framed ? C(NewColor(T(frame), 30, palette)) : parent);
    p.setBrush(face);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (button->isEnabled() && framed) {
        const QColor edge = C(GetShadeColor(T(frame), 50, palette));
        // The straight edges stop two pixels short of each end to leave the rounded corners alone.
        // A pressed button gets just the top and left ones, which makes it look sunken.
        p.fillRect(QRect(r.left() + 2, r.top(), r.width() - 4, 1), edge);
        p.fillRect(QRect(r.left(), r.top() + 2, 1, r.height() - 4), edge);
        if (!pressed) {
            p.fillRect(QRect(r.left() + 2, r.bottom(), r.width() - 4, 1), edge);
            p.fillRect(QRect(r.right(), r.top() + 2, 1, r.height() - 4), edge);
        }
    }
    // The glyph and the caption, one group centred in the button.
    const QColor text = button->isEnabled() ? palette.color(QPalette::ButtonText) : C(c.PaintDisabledColor);
    QString caption = button->text();
    QIcon icon = bitmap ? button->icon() : QIcon();
    // The caption is dropped only if there is an icon to show in its place. A button set to icons
    // only but lacking one still shows its text.
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !icon.isNull())
        caption.clear();
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly)
        icon = QIcon();
    const QSize iconSize = icon.isNull() ? QSize() : button->iconSize();
    const QFontMetrics metrics(button->font());
    const int textWidth = caption.isEmpty() ? 0 : metrics.boundingRect(QRect(), Qt::TextShowMnemonic, caption).width();
    const int spacing = caption.isEmpty() || icon.isNull() ? 0 : 4;
    // With an icon 16 wide and a caption of 40 the group is 16 + 4 + 40 = 60. In a button 100 wide
    // the icon starts at 20 and the caption at 40, and pressing moves both one pixel right and
    // down.
    const int groupWidth = iconSize.width() + spacing + textWidth;
    int x = (r.width() - groupWidth) / 2 + (pressed ? 1 : 0);
    const int shift = pressed ? 1 : 0;
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(iconSize, button->isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap(x, (r.height() - iconSize.height()) / 2 + shift, pixmap);
        x += iconSize.width() + spacing;
    }
    if (!caption.isEmpty()) {
        p.setPen(text);
        p.setFont(button->font());
        p.drawText(QRect(x, shift, textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                   caption);
    }
}

void TFlatMenu::PaintUpDownButton(TControlSubClass& sub, QPainter& p, QWidget* half)
{
    auto* button = qobject_cast<QToolButton*>(half);
    QWidget* control = sub.Control();
    if (!button || !control)
        return;
    const TFlatMenuColors& c = Colors();
    const QPalette& palette = control->palette();
    const QColor parent = ParentColor(control);
    // Highlighted belongs to the up-down as a whole, so underMouse() narrows it to the half that
    // the pointer is on. The pressed look is nested under this test and vanishes when the pointer
    // leaves the half.
    const bool hot = control->isEnabled() && sub.Highlighted && button->underMouse();
    QColor face;
    QColor frame;
    QColor arrow = control->isEnabled() ? QColor(Qt::black) : QColor(Qt::white);
    if (hot) {
        frame = C(c.PaintSelectBorderColor);
        face = C(NewColor(c.PaintSelectColor, 60, palette));
        if (button->isDown()) {
            face = C(c.CheckBoxFillSelectedColor);
            arrow = Qt::white;
        }
    } else {
        face = ObjectTag(control) == 1000 ? C(NewColor(T(parent), FaceLightening, palette))
                                          : C(NewColor(c.PaintSelectColor, FaceLightening, palette));
        frame = C(NewColor(T(parent), 80, palette));
    }
    const QRect r = button->rect();
    p.fillRect(r, face);
    Frame(p, r, frame);
    TGripArrow direction = TGripArrow::Up;
    switch (button->arrowType()) {
    case Qt::DownArrow:
        direction = TGripArrow::Down;
        break;
    case Qt::LeftArrow:
        direction = TGripArrow::Left;
        break;
    case Qt::RightArrow:
        direction = TGripArrow::Right;
        break;
    // Up is preset above, so an up arrow and a button without an arrow type both end there.
    default:
        break;
    }
    const bool across = direction == TGripArrow::Up || direction == TGripArrow::Down;
    // A small arrow, centred, its middle two pixels above the half's middle.
    const int cx = r.width() / 2;
    const int cy = r.height() / 2 - (across ? 0 : 2);
    if (direction == TGripArrow::Down)
        DrawGripArrow(p, cx - 2, cy - 1, 3, direction, arrow);
    else if (direction == TGripArrow::Up)
        DrawGripArrow(p, cx - 2, cy + 1, 3, direction, arrow);
    else if (direction == TGripArrow::Right)
        DrawGripArrow(p, cx - 1, cy - 2, 3, direction, arrow);
    else
        DrawGripArrow(p, cx + 1, cy - 2, 3, direction, arrow);
}

void TFlatMenu::PaintPanel(TControlSubClass& sub, QPainter& p)
{
    QWidget* panel = sub.Control();
    const QPalette& palette = panel->palette();
    const QColor colour = panel->palette().color(panel->backgroundRole());
    const QColor dark = C(GetShadeColor(T(colour), 60, palette));
    const QColor light = C(NewColor(T(colour), 60, palette));
    int width = 1;
    bool raised = true;
    bool none = false;
    int border = 0;
    if (const auto* frame = qobject_cast<const QFrame*>(panel)) {
        // A frame without a shape, or one drawn plain, has no bevel to replace and keeps its
        // native look.
        none = frame->frameShape() == QFrame::NoFrame || frame->frameShadow() == QFrame::Plain;
        raised = frame->frameShadow() == QFrame::Raised;
        width = frame->lineWidth();
        border = frame->midLineWidth();
    }
    if (none)
        return;
    const QRect r = panel->rect();
    // A raised panel is lit from the top left. A sunken one swaps the two colours.
    Bevel(p, r, width, raised ? light : dark, raised ? dark : light);
    Q_UNUSED(border);
}

// --- The restyling object -----------------------------------------------------------------------------------

TControlSubClass::TControlSubClass(TFlatMenu* owner, QWidget* control)
    : QObject(owner), FControl(control), FFlatMenu(owner)
{
    // The kind and, below, the border are read once. A frame or icon changed later does not alter
    // them until the control is restyled anew. ActivateComponent() has already checked that the
    // control has a kind.
    FlatControlKind(control, FKind);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        SavedBorder = edit->hasFrame();
    else if (const auto* frame = qobject_cast<const QFrame*>(control))
        SavedBorder = frame->frameShape() != QFrame::NoFrame;
    control->installEventFilter(this);
    control->setAttribute(Qt::WA_Hover, true);
    if (FKind == xcUpDown) {
        // The halves are widgets that receive paint and mouse events themselves, so filtering the
        // up-down alone would miss them.
        for (QToolButton* half : control->findChildren<QToolButton*>())
            half->installEventFilter(this);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::toggled, this, [this] {
            // A toggle ends the hot look, even with the pointer still on the button, until the
            // mouse or the focus enters again.
            Highlighted = false;
            Repaint();
        });
    }
}

// After Restore() the control is null here, so the release is not done twice.
TControlSubClass::~TControlSubClass()
{
    if (FControl) {
        FControl->removeEventFilter(this);
        for (QToolButton* half : FControl->findChildren<QToolButton*>())
            half->removeEventFilter(this);
        FControl->update();
        for (QToolButton* half : FControl->findChildren<QToolButton*>())
            half->update();
    }
}

// Carries the visible state over when another component takes the control, so that a hovered or
// held control does not flicker back to rest. The border flag comes along too.
void TControlSubClass::TakeStateFrom(const TControlSubClass& other)
{
    Highlighted = other.Highlighted;
    MouseDown = other.MouseDown;
    SpaceDown = other.SpaceDown;
    SavedBorder = other.SavedBorder;
}

// Lets the control go at once but deletes this object later, because eventFilter() calls it on
// itself and must still return. Clearing FControl makes the control free to be restyled again
// immediately and turns any event that still arrives into a plain pass-through.
void TControlSubClass::Restore()
{
    if (FControl) {
        FControl->removeEventFilter(this);
        for (QToolButton* half : FControl->findChildren<QToolButton*>())
            half->removeEventFilter(this);
        FControl->update();
        for (QToolButton* half : FControl->findChildren<QToolButton*>())
            half->update();
    }
    FControl = nullptr;
    deleteLater();
}

void TControlSubClass::Repaint()
{
    if (!FControl)
        return;
    FControl->update();
    for (QToolButton* half : FControl->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        half->update();
}

bool TControlSubClass::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* control = FControl;
    if (!control)
        return false;
    TFlatMenu* menu = FFlatMenu;
    if (!menu || !menu->Active()) {
        // The component is gone or off: the control paints itself from now on.
        Restore();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // A paint that arrives while one is under way is left to the widget's native handling.
        if (FPainting)
            return false;
        // The control paints itself first; the flat look goes over it.
        FPainting = true;
        // Calling event() directly bypasses the event filters, so this filter is not entered again
        // for the same event. It goes through the QObject pointer because QWidget declares event()
        // protected.
        watched->event(event);
        {
            // The inner scope ends the painter before the paint event is finished, as Qt requires
            // of a painter on a widget.
            QPainter painter(widget);
            menu->PaintControl(*this, painter, widget);
        }
        FPainting = false;
        // The widget has already had its event. Returning false would let it paint a second time,
        // over the flat look.
        return true;
    }
    case QEvent::FocusIn:
        if (widget == control) {
            // Focus lights the control just as the mouse does, and the Leave case can put that out
            // again while the focus stays. The painters therefore look at Focused as well.
            Highlighted = true;
            Repaint();
        }
        break;
    case QEvent::FocusOut:
        if (widget == control) {
            Highlighted = false;
            Repaint();
        }
        break;
    case QEvent::Enter:
        if (control->isEnabled()) {
            // Entering a half of an up-down repaints without touching the flag, which stands for
            // the whole control.
            if (widget == control)
                Highlighted = true;
            Repaint();
        }
        break;
    case QEvent::Leave:
        if (control->isEnabled()) {
            if (widget == control)
                Highlighted = false;
            Repaint();
        }
        break;
    case QEvent::MouseMove:
        // The hot half depends on where the pointer is at paint time, so a move has to trigger a
        // repaint.
        if (FKind == xcUpDown && control->isEnabled())
            Repaint();
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            MouseDown = true;
            Repaint();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            MouseDown = false;
            Repaint();
        }
        break;
    case QEvent::MouseButtonDblClick: {
        // A double click on a button or a check box is a second press.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget == control && mouse->button() == Qt::LeftButton &&
            (FKind == xcButton || FKind == xcBitBtn || FKind == xcSpeedButton || FKind == xcCheckBox)) {
            // Qt reports the second click of a quick pair as a double click. Sent again as a
            // press, it passes through this filter once more and sets MouseDown, and returning
            // true keeps the double click itself from the control.
            QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                              mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                              mouse->pointingDevice());
            QCoreApplication::sendEvent(control, &press);
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            SpaceDown = true;
            // A held key repeats its press event. Only the first one repaints.
            if (!FSpaceRepeat)
                Repaint();
            FSpaceRepeat = true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Some platforms send a release with each repeat. Ignoring those keeps the button down
        // until the key is really let go.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
            SpaceDown = false;
            FSpaceRepeat = false;
            Repaint();
        }
        break;
    }
    case QEvent::EnabledChange:
        if (widget == control) {
            // Enter and Leave are ignored while the control is disabled, so a highlight left on
            // here could not be cleared by the mouse.
            if (!control->isEnabled())
                Highlighted = false;
            Repaint();
        }
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        Repaint();
        break;
    default:
        break;
    }
    return false;
}

// --- The manager --------------------------------------------------------------------------------------------

TFlatMenuManager* FlatMenuManager()
{
    return GManager;
}

void CreateFlatMenuManager()
{
    if (!GManager)
        GManager = new TFlatMenuManager();
}

// Resetting the pointer lets a component created later start a new manager.
void FreeFlatMenuManager()
{
    delete GManager;
    GManager = nullptr;
}

TFlatMenuManager::TFlatMenuManager()
{
    qApp->installEventFilter(this);
}

TFlatMenuManager::~TFlatMenuManager()
{
    qApp->removeEventFilter(this);
}

void TFlatMenuManager::Add(TFlatMenu* menu)
{
    FlatMenuList.append(menu);
    // A form with its own component counts as handled from the start, so the current component
    // will not take it over.
    if (menu->Form())
        HandledForms.append(menu->Form());
    // The first component that is active and allows subclassing becomes current and takes the
    // windows that already exist. Later ones wait in the list as possible successors.
    if (!FCurrent && menu->Active() && !menu->DisableSubclassing()) {
        FCurrent = menu;
        CollectForms();
        HandlePendingForms();
    }
}

void TFlatMenuManager::Delete(TFlatMenu* menu)
{
    // The handover comes before the removal, since the leaving component is still current and its
    // controls have to be moved or released. It is still in the list then, which is why the search
    // for a successor excludes it by name.
    if (FCurrent == menu)
        UpdateActiveFlatMenu(menu);
    FlatMenuList.removeAll(menu);
}

TFlatMenu* TFlatMenuManager::FindActiveFlatMenu(TFlatMenu* except) const
{
    for (const QPointer<TFlatMenu>& menu : FlatMenuList) {
        if (menu && menu != except && menu->Active() && !menu->DisableSubclassing())
            return menu;
    }
    return nullptr;
}

bool TFlatMenuManager::IsCandidate(QWidget* form) const
{
    if (!form || !form->isWindow() || ObjectTag(form) == 999)
        return false;
    // Popups, tool tips and tool windows have other window types, so the drop-down of a combo box
    // is not treated as a form.
    const Qt::WindowType type = form->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (std::any_of(HandledForms.begin(), HandledForms.end(), [form](const QPointer<QWidget>& f) { return f == form; }))
        return false;
    // A form with a component of its own is that component's.
    for (QObject* child : form->children()) {
        if (dynamic_cast<TFlatMenu*>(child))
            return false;
    }
    return true;
}

void TFlatMenuManager::CollectForms()
{
    // The application's list includes hidden windows too, so a form built but not yet shown is
    // restyled here as well.
    for (QWidget* form : QApplication::topLevelWidgets()) {
        if (IsCandidate(form) && !PendingForms.contains(form))
            PendingForms.append(form);
    }
}

// Restyles the queued windows for the current component. It is called directly when a component
// becomes current and through the event loop after a window shows.
void TFlatMenuManager::HandlePendingForms()
{
    FPosted = false;
    // Working on a copy with the queue emptied means that a window shown during the loop goes into
    // a new round instead of changing the list being walked.
    const QList<QPointer<QWidget>> pending = PendingForms;
    PendingForms.clear();
    if (!FCurrent)
        return;
    for (const QPointer<QWidget>& form : pending) {
        // A window may have been destroyed while it waited, which leaves its QPointer null, or
        // have been handled in the meantime.
        if (!form || HandledForms.contains(form))
            continue;
        HandledForms.append(form);
        FCurrent->ActivateComponents(form, true, true);
    }
}

// Chooses a new current component and has three outcomes. With both an old and a new one, the
// controls change hands; with only a new one, all open candidate windows are taken; with no
// successor, the old one's controls on other forms turn native. Controls on the leaving
// component's own form are left to it in each case.
void TFlatMenuManager::UpdateActiveFlatMenu(TFlatMenu* leaving)
{
    TFlatMenu* successor = FindActiveFlatMenu(leaving);
    TFlatMenu* old = FCurrent;
    if (successor && old) {
        for (TControlSubClass* sub : old->SubClasses()) {
            QWidget* control = sub->Control();
            if (!control || (leaving && control->window() == leaving->Form()))
                continue;
            // A new object of the successor takes the control over; the old one lets go of it.
            control->removeEventFilter(sub);
            // The takeover goes straight to the constructor, so the successor's sets of kinds and
            // containers are not consulted. Creating it after the old filter is off the control
            // keeps the control from being painted flat twice.
            auto* next = new TControlSubClass(successor, control);
            next->TakeStateFrom(*sub);
            // Without its parent the old object drops out of SubClasses() at once, although its
            // deletion waits for the event loop.
            sub->setParent(nullptr);
            sub->deleteLater();
        }
        FCurrent = successor;
        return;
    }
    if (successor) {
        FCurrent = successor;
        CollectForms();
        HandlePendingForms();
        return;
    }
    PendingForms.clear();
    if (old) {
        const QWidget* own = leaving ? leaving->Form() : nullptr;
        const QList<TControlSubClass*> subs = old->SubClasses();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            QWidget* control = (*it)->Control();
            if (control && control->window() != own)
                (*it)->Restore();
        }
    }
    // Windows without a component become candidates again for whichever component is current next.
    // Those that belong to a listed component are put back as handled.
    HandledForms.clear();
    for (const QPointer<TFlatMenu>& menu : FlatMenuList) {
        if (menu && menu->Form())
            HandledForms.append(menu->Form());
    }
    FCurrent = nullptr;
}

bool TFlatMenuManager::eventFilter(QObject* watched, QEvent* event)
{
    // A form shown for the first time is restyled like the rest, once the loop turns.
    if (event->type() == QEvent::Show && FCurrent) {
        auto* form = qobject_cast<QWidget*>(watched);
        // IsCandidate() refuses windows already handled, so showing a form again does not restyle
        // it twice.
        if (form && IsCandidate(form) && !PendingForms.contains(form)) {
            PendingForms.append(form);
            // One queued call serves all windows shown before the loop turns: three forms shown
            // together make three entries and a single call.
            if (!FPosted) {
                FPosted = true;
                QMetaObject::invokeMethod(
                    this, [this] { HandlePendingForms(); }, Qt::QueuedConnection);
            }
        }
    }
    return false;
}

void InstallFlatMenus(TFlatMenu& menu)
{
    // The cast selects the overload for a plain painter. Without it the call would match this
    // function and recurse without end.
    InstallFlatMenus(static_cast<const TFlatMenuPainter&>(menu));
    auto* style = dynamic_cast<TFlatMenuStyle*>(QApplication::style());
    if (!style)
        return;
    // The menus read the component's settings as they stand at each use.
    const QPointer<TFlatMenu> component(&menu);
    style->SetSource(
        [component](bool& gone) -> const TFlatMenuPainter* {
            // Two different answers: `gone` reports that the component has been destroyed, while a
            // null result with `gone` false means it exists but is switched off. The QPointer
            // makes the test possible after the component's death.
            gone = component.isNull();
            return component && component->Active() ? component.data() : nullptr;
        },
        menu);
    TFlatMenuStyle::RefreshMenus();
}
