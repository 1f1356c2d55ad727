#pragma once
// The formats a tree offers to the clipboard and to drag and drop, and the
// data object that offers them. Every registered format has a MIME type of
// its own; the data object lists them in priority order and renders each
// only when a reader asks for it.
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TBaseGridTree;

// One row of the process-wide format registry.
struct TClipboardFormatEntry
{
    QString Description; // the format's name, as the tree's format list holds it
    QString MimeType;
    // The tree class (with its descendants) that may offer the format.
    std::function<bool(const TBaseGridTree&)> TreeClass;
    uint32_t Priority = 0; // lower is offered first
};

// Format names of the tree control.
inline const QString CFSTR_TREEDATA = QStringLiteral("Grid Tree Data");
inline const QString CFSTR_TREEREFERENCE = QStringLiteral("Grid Tree Reference");
inline const QString CFSTR_HTML = QStringLiteral("HTML Format");
inline const QString CFSTR_RTF = QStringLiteral("Rich Text Format");
inline const QString CFSTR_RTFNOOBJS = QStringLiteral("Rich Text Format Without Objects");
inline const QString CFSTR_CSV = QStringLiteral("CSV");
inline const QString CFSTR_UNICODETEXT = QStringLiteral("Unicode text");
inline const QString CFSTR_TEXT = QStringLiteral("Plain text");

// Their MIME types.
inline const QString MimeTreeData = QStringLiteral("application/x-orv-grid-tree-data");
inline const QString MimeTreeReference = QStringLiteral("application/x-orv-grid-tree-reference");
inline const QString MimeHtml = QStringLiteral("text/html");
inline const QString MimeHtmlFormat = QStringLiteral("application/x-orv-html-format");
inline const QString MimeRtf = QStringLiteral("text/rtf");
inline const QString MimeCsv = QStringLiteral("text/csv");
inline const QString MimeText = QStringLiteral("text/plain");

// Adds a row (kept sorted by priority); the tree's own rows are registered
// when the first tree is built.
void RegisterTreeClipboardFormat(const QString& description, const QString& mimeType,
                                 std::function<bool(const TBaseGridTree&)> treeClass, uint32_t priority);
void EnsureTreeClipboardFormats();
// Lets the trees' format lists ask the registry (done by the registration).
void InstallTreeClipboardFormatCheck();
// The rows offered to `tree`'s class, in priority order; with a non-empty
// `allowed` list only the rows it names.
std::vector<const TClipboardFormatEntry*> EnumerateTreeClipboardFormats(const TBaseGridTree& tree,
                                                                        const QStringList* allowed);
// The row of a description (case-insensitive), nullptr when none.
const TClipboardFormatEntry* FindTreeClipboardFormat(const QString& description);

// What a data object names its tree by: the process and a random token of
// the tree, looked up in this process's registry of trees.
struct TTreeReference
{
    uint32_t Process = 0;
    uint64_t Tree = 0;
};
QByteArray EncodeTreeReference(const TTreeReference& reference);
bool DecodeTreeReference(const QByteArray& bytes, TTreeReference& reference);

class TGridDataObject : public QMimeData
{
public:
    TGridDataObject(TBaseGridTree* owner, bool forClipboard);
    ~TGridDataObject() override;

    TBaseGridTree* Owner() const { return FOwner.data(); }
    bool ForClipboard() const { return FForClipboard; }
    // The descriptions offered, in priority order.
    QStringList Descriptions() const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<TBaseGridTree> FOwner;
    bool FForClipboard;
    std::vector<const TClipboardFormatEntry*> FFormats;
};
