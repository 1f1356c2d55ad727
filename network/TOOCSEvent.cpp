/*
 * Keeps event factories in a plain vector searched front to back by class name; creation needs the
 * exact name, and RegisteredName turns a name written in another case into that spelling.
 */
#include "network/TOOCSEvent.h"

bool SameStreamName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z move by 32, so 'Q' (81) matches 'q' (113), while accented letters that differ in
    // case stay different.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    }
    return true;
}

void TEventRegistry::Register(const QString& className, TFactory factory)
{
    // Registering a name again replaces its factory in place, so a name keeps one entry.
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

QString TEventRegistry::RegisteredName(const QString& className) const
{
    for (const auto& entry : FFactories) {
        if (SameStreamName(entry.first, className))
            return entry.first;
    }
    return QString();
}
