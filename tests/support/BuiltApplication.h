#pragma once

#include <QString>

#include <functional>

class QProcess;

// The built application run as a process of its own, from a private copy whose folder is its
// sandbox.
namespace QuorinTest {

// The application that QUORIN_APP_BINARY names; empty when it names none that exists.
QString builtApplication();

// A copy of the application in the folder, named "<name>_<process id>", that only its owner
// may run: the folder is its sandbox and its name (the single-instance guard's socket name) is
// unique. Empty when it could not be copied.
QString privateApplicationCopy(const QString& application, const QString& folder, const QString& name);

// The text of the log files that the application wrote in its sandbox folder, in name order.
QString applicationLog(const QString& folder);

// Whether the condition comes true before the time is up, asked again while events are handled.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// Whether the running application says, before the time is up, that a second start raised it.
bool raisedBySecondStart(QProcess& first, int timeoutMs);

} // namespace QuorinTest
