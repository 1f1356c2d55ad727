#pragma once
// A collaborating document of the tests, served or connected over loopback
// without a window: its user answers from the test's queue, its log is kept.
#include "ServedDocument.h"
#include "common/AnsweredUser.h"
#include "common/HangCeiling.h"

#include <QString>
#include <QStringList>

namespace nettest {

class TPeer : public orvtest::TAnsweredUser<TServedDocument>
{
public:
    QStringList Log;
    void WriteLog(const QString& text) override { Log.append(text); }
};

inline const QString SamplePlan = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");
inline const QString LocalHost = QStringLiteral("127.0.0.1");
// Only against a hang; a loaded machine may take its time.
inline constexpr int Patience = orvtest::HangCeiling;

} // namespace nettest
