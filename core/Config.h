#pragma once

#include "core/SandBox.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ForeignFile;
class SecretStore;

// The user's settings (config.json, flat string pairs) and the version codes of the robot's
// controller applications (updateVerCode.json), in the settings folder (SandBox).
// The hotspot password ("ssid.pwd") is kept in the credential store, never written to the file;
// the store is read when the password is first asked for, not while the program starts.
// What the user must hear about the settings file (a damaged file set aside, a save that wrote
// nothing) waits in the shared instance's notices for the window to show.
class Config : public QObject
{
    Q_OBJECT
public:
    struct Notice
    {
        enum Kind {
            // The settings file could not be read and was set aside: path is where it went (its own
            // path when it could not be moved, and then it is not written over in this run).
            DamagedFileKept,
            // The settings file held values that are not texts and was set aside as above; its
            // texts are kept, the other values are back to their defaults.
            DamagedValuesDropped,
            // A save wrote nothing: path is the settings file, detail the reason.
            NotSaved,
            // The settings folder cannot be used (not the user's own, open to others, or it
            // cannot be made or written): nothing is read from it or saved in it, and the settings
            // stay in memory. Told once while it stays so, to stay until the user has read it;
            // path is the settings file, detail the reason.
            FolderRefused,
            // A setting was changed and saved while the folder told of stays refused: the change
            // lasts only for the run. path is the folder that failed.
            ChangeNotKept,
            // A file of the settings folder (the settings or the version list) that another
            // account owns or may write was not read: what it held starts from the defaults. path
            // is the file, aside where it was moved (empty where it could not be: the settings
            // are then not saved over it in this run), detail whose it is or who may write it.
            ForeignFileSetAside,
        };
        Kind kind;
        QString path;
        QString detail;
        // The detail made again in the interface's language when the notice is shown, where it
        // can be (a notice taken at start comes before the language is set).
        std::function<QString()> detailLater = {};
        // Where a file told of was moved (ForeignFileSetAside); empty where it stays.
        QString aside = {};
    };

    explicit Config(QObject* parent = nullptr);

    // The instance behind the static functions; it emits noticeAdded.
    static Config* shared();
    // The notices not taken yet, oldest first; taking them empties the list.
    static QList<Notice> takeNotices();
    // The name a damaged settings file is set aside under, beside it; the newest one is kept.
    static QString damagedFilePath();

    static void load();
    static void save();
    static QString getValue(QString key);
    static void setValue(QString key, QString value);
    static QString getJsonPath();

    // The credential store used for "ssid.pwd"; not owned. Null means no store is available.
    static void setSecretStore(SecretStore* store);
    static SecretStore* secretStore();
    // True the first time after a load that the password in memory is one the next start will
    // not find (no credential store took it), so that the user is told once.
    static bool takePasswordNotRemembered();

    static const QString PasswordKey;

    void _load();
    bool _save();
    QString _getValue(QString& key);

    void reloadFirmwareConfig();
    // The version codes of a version list ({"data": [{"packageName", "verCode"}, …]}).
    void updateConfigValues(const QJsonObject& versionList);
    // False when the file could not be written (it keeps its old content); errorText says why.
    bool updateLocalConfig(const QJsonObject& versionList, QString* errorText = nullptr);
    QMap<QString, int> getupdateConfigValues();

    static QString configFolder();
    static QString configFilePath();

signals:
    void noticeAdded();

private:
    void storePassword(QJsonObject& fileObject);
    void readStoredPassword();
    void addNotice(const Notice& notice);
    // Moves an unreadable settings file, in the settings folder open at the handle, out of the way
    // of the next save, and says so.
    void setDamagedFileAside(int folder, const QString& reason, Notice::Kind kind);
    // Moves the file of that name in the settings folder, which is not the user's own, out of the
    // way of the next save (beside it, ".foreign" added), and says so, naming whose it is.
    void setForeignFileAside(const SandBox::Opened& folder, const QByteArray& name, const ForeignFile& foreign);
    // Tells of a settings folder that cannot be used, unless that was the last thing told of it;
    // then, where that was shown already, that the change just saved is not kept.
    void tellFolderRefusal(const SandBox::Opened& folder);
    // The texts of the settings file in the folder (true where one was read); a damaged file is
    // set aside, and so is one that is not the user's own, of which nothing is read. file
    // receives what it holds.
    bool readFile(const SandBox::Opened& folder, QMap<QString, QString>* texts, QJsonObject* file);

    QMap<QString, QString> m_values;
    QMap<QString, int> m_versionCodes;
    // A password that the file on disk still holds (from an old version): it leaves the file only
    // once the credential store has taken it, so a failing store never loses it.
    std::optional<QString> m_passwordInFile;
    // The store has not been asked for the password since the last load.
    bool m_passwordUnread = false;
    // The user has been told since the last load that the password will not be remembered.
    bool m_passwordRefusalTold = false;
    QList<Notice> m_notices;
    // A settings file that was not used (damaged, or not the user's own) and could not be set
    // aside: it is not written over.
    bool m_keepUnusedFile = false;
    // What the user was last told of a settings folder that cannot be used; empty since a load
    // or a save that wrote the file.
    QString m_folderRefusalTold;
    // The load could not use the settings folder: the first save that can reads what the file
    // there holds before it writes it, and makes the folder where it is missing.
    bool m_folderUnread = false;
};
