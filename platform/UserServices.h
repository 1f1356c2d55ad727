#pragma once
// Who and where this instance runs: the names a lock file records so that
// another user can tell who holds a document.
#include <QString>

// The login name of the effective user; empty when the system knows none.
QString CurrentUserName();
// The host name; empty when it cannot be read.
QString ComputerName();
