#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class SecretStore;

// The user's settings (config/config.json, flat string pairs) and the version codes of the
// robot's controller applications (config/updateVerCode.json), under SandBoxPath.
// The hotspot password ("ssid.pwd") is kept in the credential store, never written to the file.
class Config : public QObject
{
    Q_OBJECT
public:
    explicit Config(QObject* parent = nullptr);

    static void load();
    static void save();
    static QString getValue(QString key);
    static void setValue(QString key, QString value);
    static QString getJsonPath();

    // The credential store used for "ssid.pwd"; not owned. Null means no store is available.
    static void setSecretStore(SecretStore* store);
    static SecretStore* secretStore();

    static const QString PasswordKey;

    void _load();
    bool _save();
    QString _getValue(QString& key);

    void reloadFirmwareConfig();
    void updateConfigValues(QJsonDocument doc);
    bool updateLocalConfig(QJsonDocument doc);
    QMap<QString, int> getupdateConfigValues();

    static QString configFolder();
    static QString configFilePath();

private:
    void storePassword(QJsonObject& fileObject);

    QMap<QString, QString> m_values;
    QMap<QString, int> m_versionCodes;
    // A password that the file on disk still holds (from an old version): it leaves the file only
    // once the credential store has taken it, so a failing store never loses it.
    std::optional<QString> m_passwordInFile;
};
