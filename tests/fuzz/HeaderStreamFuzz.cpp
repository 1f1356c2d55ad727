// Loading arbitrary bytes as a header stream never crashes. A rejected stream
// leaves the header's layout exactly as it was; an accepted one yields a
// consistent layout that saves and loads again to the same layout.
#include "../components/GridTrees/HeaderTestSupport.h"
#include "FuzzApplication.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One header, built on the first run and never freed, takes every input, so each run must hand it
// on with the layout it began with. That layout is saved as the baseline before the first input
// loads. A rejected input must leave it in place; an accepted one is checked, saved and reloaded.
TBaseGridTree& Tree()
{
    static TBaseGridTree* tree = [] {
        auto* result = new TBaseGridTree;
        result->resize(400, 200);
        TGridTreeColumns& columns = result->Header()->Columns();
        for (const char* text : {"X", "Y"}) {
            TGridTreeColumn* column = columns.Add();
            column->SetText(QString::fromLatin1(text));
            column->SetWidth(40);
        }
        // Y moves in front of X, so the baseline has positions that differ from the column
        // indexes.
        columns.Items(1).SetPosition(0);
        result->Header()->SetHeight(23);
        return result;
    }();
    return *tree;
}

bool Load(TVTHeader& header, TMemoryStream& stream)
{
    // Writing leaves the position at the stream's end, and the baseline is read on many runs.
    stream.SetPosition(0);
    try {
        // Only EStreamError counts as a rejection; another exception escapes and ends the run.
        header.LoadFromStream(stream);
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    TVTHeader& header = *Tree().Header();
    static TMemoryStream baseline;
    static const std::string baselineDump = [&header] {
        header.SaveToStream(baseline);
        return orvtest::DumpHeader(header);
    }();

    TMemoryStream input;
    if (size > 0)
        input.WriteBuffer(data, static_cast<int64_t>(size));
    if (!Load(header, input)) {
        if (orvtest::DumpHeader(header) != baselineDump || header.InState(hsLoading))
            std::abort();
        return 0;
    }
    if (!orvtest::CheckColumnInvariants(header.Columns()).empty())
        std::abort();
    const std::string loaded = orvtest::DumpHeader(header);
    TMemoryStream saved;
    header.SaveToStream(saved);
    if (!Load(header, saved) || orvtest::DumpHeader(header) != loaded)
        std::abort();
    // Also the reset: without it the next rejected input would be compared against this input's
    // layout.
    if (!Load(header, baseline) || orvtest::DumpHeader(header) != baselineDump)
        std::abort();
    return 0;
}
