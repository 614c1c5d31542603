#pragma once

#include <QStringList>

class QWidget;

namespace QuorinTest {

// The texts of the toasts shown over a widget and not yet gone, oldest first.
QStringList toastTexts(const QWidget* host);
// Deletes them, so that a test sees only the toasts that follow.
void clearToasts(const QWidget* host);

} // namespace QuorinTest
