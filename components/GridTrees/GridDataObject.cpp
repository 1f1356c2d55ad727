// The clipboard format registry and the tree's data object.
#include "components/GridTrees/GridDataObject.h"
#include "components/GridTrees/GridStringTree.h"

#include <QtEndian>

#include <algorithm>
#include <unistd.h>

namespace {

// The table lives in a function-local static, so it is built on first use and can be filled from
// static initialisers elsewhere without depending on their order. Callers receive pointers into
// this vector, and a later registration may reallocate or reorder it, so such pointers hold only
// until the next registration.
std::vector<TClipboardFormatEntry>& Registry()
{
    static std::vector<TClipboardFormatEntry> rows;
    return rows;
}

bool IsAnyTree(const TBaseGridTree&)
{
    return true;
}

// The pointer form of dynamic_cast yields nullptr for another class instead of throwing, so
// classes derived from the string tree pass too.
bool IsStringTree(const TBaseGridTree& tree)
{
    return dynamic_cast<const TCustomGridStringTree*>(&tree) != nullptr;
}

} // namespace

void RegisterTreeClipboardFormat(const QString& description, const QString& mimeType,
                                 std::function<bool(const TBaseGridTree&)> treeClass, uint32_t priority)
{
    auto& rows = Registry();
    rows.push_back({description, mimeType, std::move(treeClass), priority});
    // Rows stay in ascending Priority, which is the order enumeration reports. The stable sort
    // keeps rows of equal priority in registration order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TClipboardFormatEntry& a, const TClipboardFormatEntry& b) { return a.Priority < b.Priority; });
}

void EnsureTreeClipboardFormats()
{
    // Initialising the static runs the lambda exactly once, on the first call; later calls do
    // nothing.
    static const bool done = [] {
        RegisterTreeClipboardFormat(CFSTR_TREEDATA, MimeTreeData, IsAnyTree, 50);
        RegisterTreeClipboardFormat(CFSTR_HTML, MimeHtml, IsStringTree, 80);
        RegisterTreeClipboardFormat(CFSTR_RTFNOOBJS, MimeRtf, IsStringTree, 84);
        RegisterTreeClipboardFormat(CFSTR_RTF, MimeRtf, IsStringTree, 85);
        RegisterTreeClipboardFormat(CFSTR_CSV, MimeCsv, IsStringTree, 90);
        RegisterTreeClipboardFormat(CFSTR_TEXT, MimeText, IsStringTree, 100);
        // Registered after CFSTR_TEXT, but 95 sorts before 100, so this row is enumerated first.
        // Both share MimeText, which formats() lists once.
        RegisterTreeClipboardFormat(CFSTR_UNICODETEXT, MimeText, IsStringTree, 95);
        InstallTreeClipboardFormatCheck();
        return true;
    }();
    (void)done;
}

void InstallTreeClipboardFormatCheck()
{
    // The tree's format list accepts only what is registered for its class.
    SetClipboardFormatCheck([](const QString& description, const TBaseGridTree& tree) {
        const TClipboardFormatEntry* row = FindTreeClipboardFormat(description);
        // An unregistered description gives nullptr and is refused, just like one whose predicate
        // rejects the tree.
        return row && row->TreeClass(tree);
    });
}

std::vector<const TClipboardFormatEntry*> EnumerateTreeClipboardFormats(const TBaseGridTree& tree,
                                                                        const QStringList* allowed)
{
    std::vector<const TClipboardFormatEntry*> result;
    for (const TClipboardFormatEntry& row : Registry()) {
        if (!row.TreeClass(tree))
            continue;
        // A null or empty list means no restriction; otherwise the description must be in it,
        // ignoring case.
        if (allowed && !allowed->isEmpty() && !allowed->contains(row.Description, Qt::CaseInsensitive))
            continue;
        result.push_back(&row);
    }
    return result;
}

const TClipboardFormatEntry* FindTreeClipboardFormat(const QString& description)
{
    const auto& rows = Registry();
    // Searching from the back makes the row with the highest Priority number win when a
    // description is registered twice, and the newest one among equals.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Description.compare(description, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

QByteArray EncodeTreeReference(const TTreeReference& reference)
{
    // Fixed layout of 12 bytes: the process id in bytes 0 to 3 and the tree token in bytes 4 to
    // 11, both little-endian.
    QByteArray bytes(12, '\0');
    qToLittleEndian<uint32_t>(reference.Process, bytes.data());
    qToLittleEndian<uint64_t>(reference.Tree, bytes.data() + 4);
    return bytes;
}

bool DecodeTreeReference(const QByteArray& bytes, TTreeReference& reference)
{
    // Any other length is rejected before the reads, and the caller's reference stays untouched.
    if (bytes.size() != 12)
        return false;
    reference.Process = qFromLittleEndian<uint32_t>(bytes.constData());
    reference.Tree = qFromLittleEndian<uint64_t>(bytes.constData() + 4);
    return true;
}

// --- The data object ---------------------------------------------------------------------------------

TGridDataObject::TGridDataObject(TBaseGridTree* owner, bool forClipboard)
    : FOwner(owner), FForClipboard(forClipboard), FFormats(owner->GetNativeClipboardFormats())
{
}

TGridDataObject::~TGridDataObject()
{
    // Clipboard data that goes away ends the cut or copy it stood for,
    // unless its tree is just handing the clipboard over.
    if (FForClipboard && FOwner && !FOwner->InState(tsClipboardFlushing) && !FOwner->IsDestroying())
        FOwner->CancelCutOrCopy();
}

QStringList TGridDataObject::Descriptions() const
{
    QStringList result;
    for (const TClipboardFormatEntry* row : FFormats)
        result << row->Description;
    return result;
}

QStringList TGridDataObject::formats() const
{
    QStringList result;
    for (const TClipboardFormatEntry* row : FFormats) {
        if (!result.contains(row->MimeType))
            result << row->MimeType;
        // The exact clipboard bytes of the HTML format go beside the document.
        if (row->MimeType == MimeHtml)
            result << MimeHtmlFormat;
    }
    result << MimeTreeReference;
    // The base class lists what was stored through setData, so those types are offered beside the
    // rendered ones.
    for (const QString& stored : QMimeData::formats()) {
        if (!result.contains(stored))
            result << stored;
    }
    return result;
}

bool TGridDataObject::hasFormat(const QString& mimeType) const
{
    // Asks the same list that formats() builds, so the two agree.
    return formats().contains(mimeType);
}

QVariant TGridDataObject::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Data stored with setData is handed out as stored.
    if (QMimeData::formats().contains(mimeType))
        return QMimeData::retrieveData(mimeType, type);
    TBaseGridTree* owner = FOwner.data();
    if (!owner)
        return QVariant();
    if (mimeType == MimeTreeReference) {
        // While the tree is flushing, the reference is withheld, though the rendered formats below
        // are still produced.
        if (owner->InState(tsClipboardFlushing))
            return QVariant();
        return EncodeTreeReference({static_cast<uint32_t>(::getpid()), owner->TreeToken()});
    }
    if (!formats().contains(mimeType))
        return QVariant();
    try {
        const QByteArray bytes = owner->RenderMimeData(mimeType, FForClipboard);
        // Only a null array counts as no data; an empty but non-null one is returned as a valid
        // result.
        if (bytes.isNull())
            return QVariant();
        return bytes;
    } catch (const std::exception&) {
        // A standard exception from rendering ends here and reads as no data, so it does not
        // travel into the Qt code that asked.
        return QVariant();
    }
}
