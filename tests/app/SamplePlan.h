#pragma once
// The sample plan the run command opens, and copies of it for tests: opening
// a plan locks it, and tests run side by side.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace orvapp {

inline const QString SamplePlan = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");

// A copy of the sample under a name of the test's own.
inline QString CopySample(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.path() + u'/' + name;
    QFile::copy(SamplePlan, path);
    return path;
}

} // namespace orvapp
