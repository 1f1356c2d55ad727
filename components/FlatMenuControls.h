#pragma once
// The flat-menu component of a form: while it is active it restyles the
// form's controls of the chosen kinds that sit in containers of the chosen
// kinds. Each restyled control carries a TControlSubClass, an event filter
// that lets the control paint itself and then paints a flat face or frame
// over it. One TFlatMenuManager applies the current component to every other
// form that has none of its own, and hands the restyled controls on when
// that component goes.
//
// A widget or action whose "Tag" property is 999 is left alone; a restyled
// control whose "Tag" is 1000 takes its face colour from its parent.
#include "components/FlatMenu.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QPainter;
class TControlSubClass;

// The kinds of controls (and menus) a component can restyle.
enum TFlatControl : int
{
    xcMainMenu,
    xcPopupMenu,
    xcToolbar,
    xcControlbar,
    xcCombo,
    xcListBox,
    xcEdit,
    xcMaskEdit,
    xcMemo,
    xcRichEdit,
    xcMiscEdit,
    xcCheckBox,
    xcRadioButton,
    xcButton,
    xcBitBtn,
    xcSpeedButton,
    xcUpDown,
    xcPanel,
    xcGroupBox,
    xcTreeView,
    xcListView,
    xcProgressBar,
    xcHotKey,
};

// The kinds of parents whose controls can be restyled.
enum TFlatContainer : int
{
    xccForm,
    xccFrame,
    xccToolbar,
    xccCoolbar,
    xccControlbar,
    xccPanel,
    xccScrollBox,
    xccGroupBox,
    xccTabSheet,
    xccPageScroller,
};

// A small set of enum members, one bit each.
template <typename E, int Count> class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            FBits |= Bit(m);
    }
    static constexpr TEnumSet All()
    {
        TEnumSet set;
        set.FBits = (uint32_t(1) << Count) - 1;
        return set;
    }
    constexpr bool Contains(E member) const { return FBits & Bit(member); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr uint32_t Bit(E member) { return uint32_t(1) << int(member); }
    uint32_t FBits = 0;
};

using TFlatControls = TEnumSet<TFlatControl, 23>;
using TFlatContainers = TEnumSet<TFlatContainer, 10>;

// The control kind a widget is restyled as, by the order the kinds are
// tested in; false when it is none of them.
bool FlatControlKind(const QWidget* control, TFlatControl& kind);
// The container kind of a control's parent; false when it is none of them.
bool FlatContainerKind(const QWidget* control, TFlatContainer& kind);
// The "Tag" property of an object (0 without one).
int ObjectTag(const QObject* object);

class TFlatMenu : public QObject, public TFlatMenuPainter
{
public:
    // `form` is the window whose controls the component restyles.
    explicit TFlatMenu(QWidget* form);
    ~TFlatMenu() override;

    QWidget* Form() const { return FForm; }

    bool Active() const { return FActive; }
    void SetActive(bool value);
    TFlatControls FlatControls() const { return FFlatControls; }
    void SetFlatControls(TFlatControls value);
    TFlatContainers FlatContainers() const { return FFlatContainers; }
    void SetFlatContainers(TFlatContainers value);
    // Controls added to the form later are restyled when they first show.
    bool AutoDetect = false;
    bool DisableSubclassing() const { return FDisableSubclassing; }
    void SetDisableSubclassing(bool value);

    // Restyles (or lets go of) the component and, for a form, every widget
    // inside it; `redraw` repaints what changed.
    void ActivateComponents(QWidget* container, bool activate, bool redraw);
    void ActivateComponent(QWidget* component, bool activate, bool redraw);
    // Restyles one control whatever the sets hold.
    void InitComponent(QWidget* component);

    // The form is built: the component joins the manager. Runs by itself
    // once the event loop turns after construction.
    void Loaded();

    // The colours the painters use, for the form's palette.
    const TFlatMenuColors& Colors() const;
    // Paints the flat look of the object's control over the control's own.
    void PaintControl(TControlSubClass& sub, QPainter& painter, QWidget* target);

    // The restyling objects this component owns, oldest first.
    QList<TControlSubClass*> SubClasses() const;

    // Lightening of faces at rest and under the mouse.
    static constexpr int FaceLightening = 16;
    static constexpr int HotFaceLightening = 40;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets one of the sets that say which controls are restyled: an active
    // component lets go of its controls and restyles them by the new set.
    template <typename Set> void ChangeRestyledSet(Set& field, Set value);
    QColor C(TColor color) const;
    QColor ParentColor(const QWidget* control) const;
    void PaintCombo(TControlSubClass& sub, QPainter& p);
    void PaintEdit(TControlSubClass& sub, QPainter& p);
    void PaintListBox(TControlSubClass& sub, QPainter& p);
    void PaintCheckBox(TControlSubClass& sub, QPainter& p, bool radio);
    void PaintButton(TControlSubClass& sub, QPainter& p, bool bitmap, bool speed);
    void PaintUpDownButton(TControlSubClass& sub, QPainter& p, QWidget* half);
    void PaintPanel(TControlSubClass& sub, QPainter& p);

    QPointer<QWidget> FForm;
    bool FActive = false;
    bool FLoaded = false;
    bool FDisableSubclassing = false;
    TFlatControls FFlatControls = TFlatControls::All();
    TFlatContainers FFlatContainers = TFlatContainers::All();
    mutable TFlatMenuColors FColors;
    mutable qint64 FPaletteKey = -1;
};

// Restyles one control: installed as an event filter on it, it lets every
// event reach the control first and repaints the flat look after paints.
class TControlSubClass : public QObject
{
public:
    TControlSubClass(TFlatMenu* owner, QWidget* control);
    ~TControlSubClass() override;

    QWidget* Control() const { return FControl; }
    TFlatMenu* FlatMenu() const { return FFlatMenu; }
    TFlatControl Kind() const { return FKind; }
    // Takes over another object's control and state (the manager's hand-over).
    void TakeStateFrom(const TControlSubClass& other);
    // Gives the control its own look back and frees this object.
    void Restore();

    bool Highlighted = false; // mouse inside, or focus gained
    bool MouseDown = false;   // left button held on the control
    bool SpaceDown = false;   // space bar held
    bool Focused = false;     // refreshed from the control before each painting
    // The control's frame when restyling began: borderless edits and lists are outlined in their own colour.
    bool SavedBorder = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Repaint();

    QPointer<QWidget> FControl;
    QPointer<TFlatMenu> FFlatMenu;
    TFlatControl FKind = xcEdit;
    bool FSpaceRepeat = false;
    bool FPainting = false;
};

// One per process while a flat-menu component exists.
class TFlatMenuManager : public QObject
{
public:
    TFlatMenuManager();
    ~TFlatMenuManager() override;

    QList<QPointer<TFlatMenu>> FlatMenuList;
    QList<QPointer<QWidget>> PendingForms;
    QList<QPointer<QWidget>> HandledForms;
    TFlatMenu* CurrentFlatMenu() const { return FCurrent; }

    void Add(TFlatMenu* menu);
    void Delete(TFlatMenu* menu);
    void UpdateActiveFlatMenu(TFlatMenu* leaving);
    TFlatMenu* FindActiveFlatMenu(TFlatMenu* except) const;
    void CollectForms();
    // Restyles the forms waiting for it.
    void HandlePendingForms();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsCandidate(QWidget* form) const;
    QPointer<TFlatMenu> FCurrent;
    bool FPosted = false;
};

// Makes the component's menus the application's (see InstallFlatMenus of
// a painter): the menus follow the component's settings and its Active
// switch from then on, until it is gone.
void InstallFlatMenus(TFlatMenu& menu);

TFlatMenuManager* FlatMenuManager();
void CreateFlatMenuManager();
void FreeFlatMenuManager();
