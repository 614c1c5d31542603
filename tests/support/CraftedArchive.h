#pragma once

#include <QByteArray>

namespace QuorinTest {

// A zip archive made by hand as a hostile one is: one empty stored entry, and a central directory
// of that many records that all point at it, their names of that many bytes each. It takes about
// 46 bytes and the name for each record, however many there are (a ZIP64 directory beyond 65,535).
QByteArray sharedEntryArchive(qint64 p_Records, int p_NameBytes);

} // namespace QuorinTest
