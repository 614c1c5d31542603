/*
 * Switches the interface language and keeps the list of objects to tell about it. A switch swaps
 * the translators, stores the choice and then walks the listeners in list order. Removing a
 * listener only marks its node; a posted event later has deleteHandle() erase the marked nodes,
 * and waits if a walk is running. The list, the position table and the set of pending removals
 * describe the same nodes and have to change together.
 */
#include "core/LanguageChanger.h"

#include "core/Config.h"
#include "core/LanguageListener.h"
#include "core/Log.h"
#include "core/LogCategories.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Indexed by eLanguage, whose values start at 1, so the first entry just fills index 0: SChinese
// is 2 and finds zh-CHS. The order here has to follow the enum.
const QStringList LanguageChanger::s_languageCodes = {QString(), QStringLiteral("en"), QStringLiteral("zh-CHS"),
                                                      QStringLiteral("zh-CHT")};

LanguageChanger::LanguageChanger(QObject* parent)
    : QObject(parent)
{
}

LanguageChanger* LanguageChanger::getInstance()
{
    // Never destroyed: listeners with static storage unregister during process exit.
    static LanguageChanger* s_instance = new LanguageChanger();
    return s_instance;
}

QString LanguageChanger::translationFile(int language)
{
    switch (language) {
    case SChinese: return QStringLiteral("tr_zh_cn.qm");
    case TChinese: return QStringLiteral("tr_zh_tw.qm");
    default: return QStringLiteral("tr_en_us.qm");
    }
}

QString LanguageChanger::qtTranslationFile(int language)
{
    // Only the base module's texts reach the user: its dialogs and buttons.
    switch (language) {
    case SChinese: return QStringLiteral("qtbase_zh_CN.qm");
    case TChinese: return QStringLiteral("qtbase_zh_TW.qm");
    default: return QString();
    }
}

void LanguageChanger::setLanguage(eLanguage language)
{
    m_language = language;

    if (!m_pTranslator)
        m_pTranslator = new QTranslator(this);
    if (!m_pQtTranslator)
        m_pQtTranslator = new QTranslator(this);
    // Both are taken out first so that the installs below set the search order afresh: Qt asks the
    // translator installed last before the others. On the first call neither is installed and the
    // removal does nothing.
    QCoreApplication::removeTranslator(m_pTranslator);
    QCoreApplication::removeTranslator(m_pQtTranslator);

    // Installed first, so that the program's own catalogue is asked before it.
    const QString qtFile = qtTranslationFile(language);
    // For English there is no file to load, and Qt's translator stays out after the removal above.
    if (!qtFile.isEmpty()) {
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        if (m_pQtTranslator->load(qtFile, folder))
            QCoreApplication::installTranslator(m_pQtTranslator);
        else
            WRITE_LOG(1, QStringLiteral("LanguageChanger: %1 not found in %2; Qt's dialogs stay in English")
                             .arg(qtFile, folder));
    }

    // A failed load is only logged: the choice is still stored and the listeners are still called.
    if (!m_pTranslator->load(QStringLiteral(":/res/translations/") + translationFile(language)))
        qCDebug(lcCore) << "LanguageChanger: translation not loaded for" << language;
    QCoreApplication::installTranslator(m_pTranslator);
    // Saved once the texts are the new language's: what the save has to tell is told in it.
    setDefaultLang(language);

    qCDebug(lcCore) << "m_listeners.size " << m_listeners.size();
    emit listenersAboutToSwitch();
    // A counter and not a flag, because a listener may call setLanguage() again: the end of the
    // inner walk must not allow erasure under the outer one.
    ++m_walkDepth;
    size_t index = 0;
    // The size is read anew after every node: listeners built meanwhile are called in this walk.
    for (; index < m_listeners.size(); ++index) {
        // Copied, so that nothing refers into the vector while the listener runs: a listener
        // registered during the call may make the vector move its nodes.
        const ListenerNode node = m_listeners[index];
        qCDebug(lcCoreTrace) << "-----------node.m_pListener " << static_cast<void*>(node.m_pListener)
                             << " index : " << index << "m_deleted: " << (node.m_deleted ? "true" : "false");
        // A listener destroyed earlier in the walk still has its node here; the mark keeps its
        // dead pointer from being called.
        if (!node.m_deleted)
            node.m_pListener->languageChanged(this);
    }
    --m_walkDepth;
    qCDebug(lcCore) << "m_listeners.size " << m_listeners.size() << " index: " << index;
    emit listenersSwitched();

    // A clean-up event that arrived during the walk was only noted, so it is posted again here. In
    // a nested switch the depth is still above 0 and the outermost call does this.
    if (m_walkDepth == 0 && m_eraseAfterWalk) {
        m_eraseAfterWalk = false;
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(DeferredRemovalEvent)));
    }
}

void LanguageChanger::addListener(LanguageListener* listener)
{
    qCDebug(lcCoreTrace) << " addListener " << static_cast<void*>(listener) << " index:" << m_listeners.size();
    const auto known = m_positions.constFind(listener);
    // Either the listener registers twice, or a new object stands at the address of one that was
    // removed but not yet erased. Clearing the mark revives the node at its old position and keeps
    // each pointer in the list once.
    if (known != m_positions.constEnd()) {
        m_pendingRemovals.remove(listener);
        m_listeners[known.value()].m_deleted = false;
        return;
    }
    m_positions.insert(listener, m_listeners.size());
    m_listeners.push_back({listener, false});
}

void LanguageChanger::removeListener(LanguageListener* listener)
{
    qCDebug(lcCoreTrace) << " removeListener " << static_cast<void*>(listener);
    const auto known = m_positions.constFind(listener);
    if (known != m_positions.constEnd()) {
        // One clean-up serves every listener that goes before it runs: closing a document
        // removes thousands at once.
        const bool cleanUpDue = m_pendingRemovals.isEmpty();
        // The set has to be tested for emptiness before this insert; afterwards it is never empty
        // and no clean-up would be posted.
        m_pendingRemovals.insert(listener);
        m_listeners[known.value()].m_deleted = true;
        qCDebug(lcCoreTrace) << " m_listeners m_deleted " << static_cast<void*>(listener) << " " << "true";
        if (cleanUpDue)
            QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(DeferredRemovalEvent)));
        return;
    }
    qCDebug(lcCoreTrace) << " removeListener_end " << static_cast<void*>(listener);
}

bool LanguageChanger::event(QEvent* e)
{
    if (e->type() == DeferredRemovalEvent) {
        if (m_walkDepth > 0)
            m_eraseAfterWalk = true;
        else
            deleteHandle();
        return true;
    }
    return QObject::event(e);
}

void LanguageChanger::deleteHandle()
{
    // Empty when every removed address was registered again before the event arrived.
    if (m_pendingRemovals.isEmpty())
        return;
    // One pass over the list, however many listeners went away.
    std::vector<ListenerNode> kept;
    kept.reserve(m_listeners.size());
    m_positions.clear();
    for (const ListenerNode& node : m_listeners) {
        // The listener may be destroyed by now: its pointer serves as a key only and must not be
        // followed.
        if (m_pendingRemovals.contains(node.m_pListener)) {
            qCDebug(lcCoreTrace) << " m_listeners.erase " << static_cast<void*>(node.m_pListener);
            continue;
        }
        // The size before the push is the index the node is about to get. With A, B and C in the
        // list and B removed, A stays at 0 and C moves from 2 to 1.
        m_positions.insert(node.m_pListener, kept.size());
        kept.push_back(node);
    }
    m_listeners.swap(kept);
    m_pendingRemovals.clear();
}

void LanguageChanger::setDefaultLang(eLanguage language)
{
    // With four codes the upper bound is 4 - 1 = 3, so 1 to 3 pass; any other value leaves the
    // stored language as it is.
    if (language < 1 || language > s_languageCodes.size() - 1)
        return;
    // Every start and every switch comes here: the file is written (and synced) only for a change.
    const QString key = QStringLiteral("lang.default");
    if (Config::getValue(key) == s_languageCodes.at(language))
        return;
    Config::setValue(key, s_languageCodes.at(language));
    Config::save();
}

int LanguageChanger::defaultLang()
{
    // A stored code gives its index, an unknown one -1; getDefaultLang() takes anything below 1 as
    // no stored choice.
    return s_languageCodes.indexOf(Config::getValue(QStringLiteral("lang.default")));
}

int languageForLocale(const QLocale& locale)
{
    if (locale.language() != QLocale::Chinese)
        return LanguageChanger::English;
    const QString name = locale.bcp47Name();
    // One sign of traditional script is enough: zh_TW matches and gives 3, zh_CN matches nothing
    // and gives 2. The country counts even against the script, so simplified Chinese in Hong Kong
    // also gives 3.
    if (locale.script() == QLocale::TraditionalHanScript || locale.country() == QLocale::HongKong
        || locale.country() == QLocale::Taiwan || name == QLatin1String("zh-Hant")
        || name.startsWith(QLatin1String("zh-Hant-")) || name == QLatin1String("zh-HK")
        || name == QLatin1String("zh-TW") || name == QLatin1String("zh-MO"))
        return LanguageChanger::TChinese;
    return LanguageChanger::SChinese;
}

int getSystemLang()
{
    const QLocale locale = QLocale::system();
    qCDebug(lcCore) << "lang = " << static_cast<int>(locale.language());
    return languageForLocale(locale);
}

int getDefaultLang()
{
    const int stored = LanguageChanger::defaultLang();
    if (stored >= 1)
        return stored;
    const int system = getSystemLang();
    // The system's language is always 1, 2 or 3, so the cast stays within the enum. Once stored,
    // it holds even if the system locale changes later.
    LanguageChanger::setDefaultLang(static_cast<LanguageChanger::eLanguage>(system));
    return system;
}
