#include "network/TOOCSEvent.h"

void TEventRegistry::Register(const QString& className, TFactory factory)
{
    for (auto& entry : FFactories)
    {
        if (entry.first == className)
        {
            entry.second = std::move(factory);
            return;
        }
    }
    FFactories.emplace_back(className, std::move(factory));
}

std::unique_ptr<TTOOCSEvent> TEventRegistry::Create(const QString& className) const
{
    for (const auto& entry : FFactories)
    {
        // Class names are matched exactly: the name comes from the wire.
        if (entry.first == className)
            return entry.second();
    }
    return nullptr;
}

bool TEventRegistry::IsRegistered(const QString& className) const
{
    for (const auto& entry : FFactories)
    {
        if (entry.first == className)
            return true;
    }
    return false;
}
