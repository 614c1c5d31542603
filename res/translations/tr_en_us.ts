<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>BaseDialog</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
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
    <name>DownloadDialog</name>
    <message>
        <source>输入下载名称</source>
        <translation>Download name</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件名长度不能超过20，请重新输入!</source>
        <translation>The file name is not more than 20. Please reenter it.</translation>
    </message>
    <message>
        <source>文件名不能为空，请重新输入!</source>
        <translation>File name can not be empty, please reenter!</translation>
    </message>
    <message>
        <source>文件名不能包含“/”、“\”、“..”或控制字符，请重新输入!</source>
        <translation>The file name must not contain &quot;/&quot;, &quot;\&quot;, &quot;..&quot; or control characters. Please reenter it.</translation>
    </message>
</context>
<context>
    <name>InternalDialog</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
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
<context>
    <name>ProgressDialog</name>
    <message>
        <source>更新进度...</source>
        <translation>Update progress...</translation>
    </message>
</context>
<context>
    <name>RunButton</name>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
</TS>
