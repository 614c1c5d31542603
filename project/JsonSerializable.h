#pragma once

class QJsonObject;

// A record of project.json: fills a JSON object with its keys and reads itself back from one.
class JsonSerializable
{
public:
    virtual void writeJSON(QJsonObject& p_Json) const = 0;
    virtual void readJSON(const QJsonObject& p_Json) = 0;

protected:
    // Records are always destroyed through their own type, never through this interface.
    ~JsonSerializable() = default;
};
