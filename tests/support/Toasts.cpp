/*
 * Reaches toasts as MessageDialog descendants of the host at any depth, so one parented elsewhere
 * is neither listed nor deleted.
 */
#include "Toasts.h"

#include "widgets/MessageDialog.h"

namespace QuorinTest {

QStringList toastTexts(const QWidget* host)
{
    QStringList texts;
    for (const MessageDialog* toast : host->findChildren<MessageDialog*>())
        texts << toast->text();
    return texts;
}

void clearToasts(const QWidget* host)
{
    qDeleteAll(host->findChildren<MessageDialog*>());
}

} // namespace QuorinTest
