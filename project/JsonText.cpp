/*
 * Both forms drive a JsonTextWriter through object and then finish; one returns the text, the
 * other finish's result.
 */
#include "project/JsonText.h"

QByteArray JsonText::indented(const QJsonObject& p_Object)
{
    JsonTextWriter l_Writer;
    l_Writer.object(p_Object, 0);
    l_Writer.finish();
    return l_Writer.text();
}

bool JsonText::indented(const QJsonObject& p_Object, const Sink& p_Sink)
{
    JsonTextWriter l_Writer(&p_Sink);
    l_Writer.object(p_Object, 0);
    return l_Writer.finish();
}
