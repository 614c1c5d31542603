<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CommonHelper</name>
    <message>
        <source>Tarsel</source>
        <translation>Tarsel</translation>
    </message>
    <message>
        <source>Ferrow</source>
        <translation>Ferrow</translation>
    </message>
    <message>
        <source>Brannic</source>
        <translation>Brannic</translation>
    </message>
    <message>
        <source>Orvo</source>
        <translation>Orvo</translation>
    </message>
    <message>
        <source>Vona</source>
        <translation>Vona</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>The file may be corrupted,
 or not in the correct format.</source>
        <translation>The file may be corrupted,
 or not in the correct format.</translation>
    </message>
</context>
<context>
    <name>Net::ConnectorInstance</name>
    <message>
        <source>请求失败</source>
        <translation>Request failed</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>Disconnected</translation>
    </message>
</context>
</TS>
