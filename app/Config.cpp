/*
 * Holds two sets of values in memory and mirrors them to JSON files in the config folder: string
 * settings in m_values and version codes by package name in m_versionCodes. The static functions
 * work on one shared object. load() replaces both sets from disk, while setValue changes memory
 * only, until save() writes the settings. The value under PasswordKey goes through the SecretStore
 * instead, so the store has to be set before load() for a stored password to be found.
 */
#include "app/Config.h"

#include "app/Log.h"
#include "app/SandBox.h"
#include "app/SecretStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

const QString Config::PasswordKey = QStringLiteral("ssid.pwd");

namespace {
Config s_sharedConfig;
// Not owned: nothing here deletes it. While it is null, no password is read from a store or
// written to one.
SecretStore* s_secretStore = nullptr;

// A missing file and one that is not valid JSON both give a null document, whose object() is
// empty, so callers see no values rather than an error.
QJsonDocument readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonDocument();
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    file.close();
    return doc;
}

// Written through a temporary file so that a failed write leaves the old file whole.
bool writeJsonFile(const QString& path, const QJsonDocument& doc)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        WRITE_LOG(1, QStringLiteral("Config: cannot open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = doc.toJson(QJsonDocument::Indented);
    // The byte count is checked first, so commit() is not reached after a short write; the
    // temporary file is then discarded with the QSaveFile.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        WRITE_LOG(1, QStringLiteral("Config: cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
} // namespace

Config::Config(QObject* parent)
    : QObject(parent)
{
}

void Config::load()
{
    s_sharedConfig._load();
    s_sharedConfig.reloadFirmwareConfig();
}

void Config::save()
{
    s_sharedConfig._save();
}

QString Config::getValue(QString key)
{
    return s_sharedConfig._getValue(key);
}

void Config::setValue(QString key, QString value)
{
    s_sharedConfig.m_values.insert(key, value);
}

QString Config::getJsonPath()
{
    const QString path = configFolder() + QStringLiteral("/updateVerCode.json");
    qDebug() << "configPath = " << path;
    return path;
}

void Config::setSecretStore(SecretStore* store)
{
    s_secretStore = store;
}

SecretStore* Config::secretStore()
{
    return s_secretStore;
}

QString Config::configFolder()
{
    return SandBoxPath + QStringLiteral("/config");
}

QString Config::configFilePath()
{
    return configFolder() + QStringLiteral("/config.json");
}

void Config::_load()
{
    // QSaveFile does not create folders, so the folder has to exist before the first save.
    QDir().mkpath(configFolder());
    const QJsonObject object = readJsonFile(configFilePath()).object();

    m_values.clear();
    m_legacyPassword.clear();
    // A value that is not a string keeps its key but loses its content: a number 5 is held as an
    // empty string.
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), it.value().isString() ? it.value().toString() : QString());

    // A password left in an old file stays in memory and moves to the store at the next save.
    if (m_values.contains(PasswordKey)) {
        // Remembered so that _save can tell whether the password is still the one the file holds.
        // The early return means the file's password wins over the store's.
        m_legacyPassword = m_values.value(PasswordKey);
        return;
    }
    if (!s_secretStore)
        return;
    QString password;
    // Only Found adds the key. Otherwise it stays absent, and a later _save then skips the
    // password step and leaves the store's entry alone.
    switch (s_secretStore->read(PasswordKey, &password)) {
    case SecretStore::ReadResult::Found:
        m_values.insert(PasswordKey, password);
        break;
    case SecretStore::ReadResult::NotFound:
        break;
    case SecretStore::ReadResult::Failed:
        WRITE_LOG(1, QStringLiteral("Config: the credential store could not be read"));
        break;
    }
}

bool Config::_save()
{
    QJsonObject object;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        // The password is left out here and comes back into the file only in the fallback further
        // down.
        if (it.key() != PasswordKey)
            object.insert(it.key(), it.value());
    }

    bool passwordStored = true;
    // An empty password under the key removes the stored one; a missing key leaves the store
    // untouched.
    if (m_values.contains(PasswordKey)) {
        const QString password = m_values.value(PasswordKey);
        if (!s_secretStore)
            passwordStored = false;
        else if (password.isEmpty())
            passwordStored = s_secretStore->remove(PasswordKey);
        else
            passwordStored = s_secretStore->write(PasswordKey, password);
        if (passwordStored) {
            m_legacyPassword.clear();
        } else {
            WRITE_LOG(1, QStringLiteral("Config: the credential store did not take the hotspot password; "
                                        "it is kept in memory only"));
            // Only the password that came from the file may go back into it. If the file held
            // "abc" and the store refuses, "abc" is written again, but a changed "xyz" stays out
            // of the file.
            if (!m_legacyPassword.isEmpty() && password == m_legacyPassword)
                object.insert(PasswordKey, m_legacyPassword);
        }
    }
    // The result speaks for the file alone; a refused password is logged but does not make it
    // false.
    return writeJsonFile(configFilePath(), QJsonDocument(object));
}

QString Config::_getValue(QString& key)
{
    return m_values.value(key);
}

void Config::reloadFirmwareConfig()
{
    QDir().mkpath(configFolder());
    updateConfigValues(readJsonFile(getJsonPath()));
    qDebug() << "old" << m_versionCodes;
}

void Config::updateConfigValues(QJsonDocument doc)
{
    // Replaces the codes rather than merging them, so a document without a "data" array leaves the
    // map empty. If a packageName occurs twice, the later entry wins.
    m_versionCodes.clear();
    const QJsonArray data = doc.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& element : data) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QJsonValue code = entry.value(QStringLiteral("verCode"));
        int versionCode = 0;
        // Only whole numbers count: 12 gives 12, while 12.5 and the string "12" leave the code at
        // 0.
        if (code.isDouble() && code.toDouble() == static_cast<double>(static_cast<qint64>(code.toDouble())))
            versionCode = static_cast<int>(code.toDouble());
        m_versionCodes.insert(entry.value(QStringLiteral("packageName")).toString(), versionCode);
    }
}

bool Config::updateLocalConfig(QJsonDocument doc)
{
    // Memory changes before the file does, so after a false return the new codes apply until the
    // next reload brings back the old file's.
    updateConfigValues(doc);
    qDebug() << "new" << m_versionCodes;
    const QString path = getJsonPath();
    if (!writeJsonFile(path, doc)) {
        qDebug() << "configPath = " << path << "not written";
        return false;
    }
    return true;
}

QMap<QString, int> Config::getupdateConfigValues()
{
    return m_versionCodes;
}
