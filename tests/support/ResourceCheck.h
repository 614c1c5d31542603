#pragma once

#include <QStringList>

class QWidget;

namespace QuorinTest {

// Images named (url(...)) by the style sheets of a widget and all its descendants that do not
// exist; empty when every one is there.
QStringList missingImages(const QWidget* root);

} // namespace QuorinTest
