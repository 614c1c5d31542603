#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <vector>

class LanguageListener;
class QLocale;
class QTranslator;

// Holds the interface language, installs its translation and notifies every listener, in the
// order in which they first registered.
class LanguageChanger : public QObject
{
    Q_OBJECT
public:
    enum eLanguage : int { English = 1, SChinese = 2, TChinese = 3 };

    static constexpr int DeferredRemovalEvent = 1012;

    static LanguageChanger* getInstance();

    void setLanguage(eLanguage language);
    eLanguage language() const { return m_language; }

    void addListener(LanguageListener* listener);
    void removeListener(LanguageListener* listener);

    static void setDefaultLang(eLanguage language);
    static int defaultLang();

    // Translation file for a language value; any value outside 1..3 gives English.
    static QString translationFile(int language);
    // Qt's own translation of its dialogs and standard buttons for a language value, from Qt's
    // translations folder; empty where Qt's English texts stand.
    static QString qtTranslationFile(int language);

    static const QStringList s_languageCodes;

    // Nodes in the listener list, those marked for erasure included.
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // The current language; read directly by the speaker catalogue.
    eLanguage m_language = English;

signals:
    // Around the listeners' calls in setLanguage: what listeners put off until all of them have
    // switched is done on the second.
    void listenersAboutToSwitch();
    void listenersSwitched();

protected:
    bool event(QEvent* e) override;

private:
    struct ListenerNode
    {
        LanguageListener* m_pListener;
        bool m_deleted;
    };

    explicit LanguageChanger(QObject* parent = nullptr);
    void deleteHandle();

    std::vector<ListenerNode> m_listeners;
    // Position of every node in m_listeners, so that registering and unregistering never
    // search the list (every block and slot registers); rebuilt when erasure shifts positions.
    QHash<LanguageListener*, size_t> m_positions;
    QSet<LanguageListener*> m_pendingRemovals;
    QTranslator* m_pTranslator = nullptr;
    // Qt's texts (file dialogs, standard buttons), switched with the interface language.
    QTranslator* m_pQtTranslator = nullptr;
    // Walks in progress. A listener may run a nested event loop (a dialog, the credential
    // store); erasure waits for the walk so that positions never shift under it.
    int m_walkDepth = 0;
    bool m_eraseAfterWalk = false;
};

// Language that the system locale suggests: 1 unless Chinese; 3 for traditional, else 2.
int getSystemLang();
// The rule behind getSystemLang(), for any locale.
int languageForLocale(const QLocale& locale);
// Start-up language: the stored one, else the system's (which is then stored).
int getDefaultLang();
