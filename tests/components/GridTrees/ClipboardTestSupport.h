#pragma once
// A string tree whose captions live in a map, as an application keeps them,
// and helpers that build node streams byte by byte for the stream tests.
#include "components/GridTrees/GridStringTree.h"
#include "TreeTestSupport.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace orvtest {

class CaptionTree : public TGridStringTree
{
public:
    std::map<PGridNode, QString> Captions;
    // Texts of column 1.
    std::map<PGridNode, QString> Notes;

    CaptionTree()
    {
        SetNodeDataSize(sizeof(void*));
        OnGetText = [this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
            auto& texts = column == 1 ? Notes : Captions;
            auto it = texts.find(node);
            if (it != texts.end())
                text = it->second;
        };
        OnNewText = [this](TBaseGridTree*, PGridNode node, TColumnIndex, const QString& text) {
            Captions[node] = text;
        };
        OnFreeNode = [this](TBaseGridTree*, PGridNode node) {
            Captions.erase(node);
            Notes.erase(node);
        };
    }

    // Clipboard texts are rendered while the maps still exist; the maps go
    // before the base class frees the nodes.
    ~CaptionTree() override
    {
        FlushClipboard();
        OnFreeNode = nullptr;
    }

    PGridNode Add(PGridNode parent, const QString& caption)
    {
        PGridNode node = AddChild(parent);
        InitNode(node);
        Captions[node] = caption;
        return node;
    }

    // "caption(child,child)" for every top-level node, in tree order.
    std::string Outline()
    {
        std::string result;
        Outline(RootNode(), result);
        return result;
    }

    using TGridStringTree::InternalConnectNode;
    using TGridStringTree::MainColumn;

private:
    void Outline(PGridNode parent, std::string& out)
    {
        bool first = true;
        for (PGridNode run = parent->FirstChild; run; run = run->NextSibling) {
            if (!first)
                out += ',';
            first = false;
            out += Text(run, MainColumn()).toStdString();
            if (run->FirstChild) {
                out += '(';
                Outline(run, out);
                out += ')';
            }
        }
    }
};

// Little-endian building blocks of a node stream.
class StreamBytes
{
public:
    StreamBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            FBytes.append(char(uint32_t(v) >> (8 * i)));
        return *this;
    }
    StreamBytes& U16(uint16_t v)
    {
        FBytes.append(char(v & 0xFF));
        FBytes.append(char(v >> 8));
        return *this;
    }
    StreamBytes& U8(uint8_t v)
    {
        FBytes.append(char(v));
        return *this;
    }
    StreamBytes& Raw(const QByteArray& b)
    {
        FBytes.append(b);
        return *this;
    }
    StreamBytes& Header(uint16_t version = 2)
    {
        return U16(0x2045).U16('V').U16('T').U16(version).U16(' ').U16(0x2046);
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// A node chunk: base record (version 2) with the given children, then a caption.
inline QByteArray NodeChunkBytes(uint16_t states, const QString& caption, const std::vector<QByteArray>& children = {},
                                 int32_t childCount = -1)
{
    QByteArray kids;
    for (const QByteArray& c : children)
        kids += c;
    StreamBytes base;
    base.I32(2).I32(17 + int32_t(kids.size()));
    base.I32(childCount < 0 ? int32_t(children.size()) : childCount).I32(18).U16(states).U8(50).U8(0).U8(0).I32(0);
    base.Raw(kids);
    StreamBytes body;
    body.Raw(base.Bytes());
    if (!caption.isEmpty()) {
        body.I32(3).I32(int32_t(caption.size() * 2));
        for (QChar c : caption)
            body.U16(c.unicode());
    }
    StreamBytes node;
    node.I32(1).I32(int32_t(body.Bytes().size())).Raw(body.Bytes());
    return node.Bytes();
}

} // namespace orvtest
