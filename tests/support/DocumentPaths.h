#pragma once

#include <QStringList>

class DocContainer;

namespace QuorinTest {

// The files of the open documents in tab order; documents bound to no file are left out.
QStringList openPaths(DocContainer* docs);

} // namespace QuorinTest
