#pragma once
// A document with its collaboration service and no view: what the window
// holds of both, for the tests and benchmarks of collaboration. The service
// goes before the document, as in the window.
#include "document/MainFormDocument.h"
#include "network/Collaboration.h"

#include <memory>

class TServedDocument : public TMainFormDocument
{
public:
    explicit TServedDocument(QWidget* parent = nullptr)
        : TMainFormDocument(parent), FService(std::make_unique<TCollaboration>(Document()))
    {
    }

    TCollaboration& Collaboration() const { return *FService; }

private:
    std::unique_ptr<TCollaboration> FService;
};
