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
    <name>ArgGroup</name>
    <message>
        <source>define</source>
        <translation>define</translation>
    </message>
    <message>
        <source>edge</source>
        <translation>edge</translation>
    </message>
    <message>
        <source>mouse-pointer</source>
        <translation>mouse-pointer</translation>
    </message>
    <message>
        <source>myself</source>
        <translation>myself</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Stage</translation>
    </message>
    <message>
        <source>random position</source>
        <translation>random position</translation>
    </message>
</context>
<context>
    <name>AtomicFile</name>
    <message>
        <source>文件在保存时被其他程序修改了</source>
        <translation>Another program changed the file while it was being saved</translation>
    </message>
    <message>
        <source>文件在保存时被其他程序修改了。原来的文件保留为 %1。</source>
        <translation>Another program changed the file while it was being saved. The file that was there is kept as %1.</translation>
    </message>
    <message>
        <source>文件在保存时被其他程序修改了。其他程序的文件保留为 %1。</source>
        <translation>Another program changed the file while it was being saved. The other program&apos;s file is kept as %1.</translation>
    </message>
    <message>
        <source>保存时发现其他程序的文件，已保留为 %1。</source>
        <translation>A file of another program was found while saving; it is kept as %1.</translation>
    </message>
    <message>
        <source>无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。</source>
        <translation>The file&apos;s owner, group and access rights could not all be kept: the saved file gives fewer rights.</translation>
    </message>
    <message>
        <source>在这个文件夹中只有文件的所有者才能替换它，而 %1 不属于你：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。</source>
        <translation>In this folder only a file&apos;s owner may replace it, and %1 is not yours: the file was not replaced. Save As under another name keeps your work.</translation>
    </message>
    <message>
        <source>你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。</source>
        <translation>You may not write %1: the file was not replaced. Save As under another name keeps your work.</translation>
    </message>
    <message>
        <source>保存时 %1 已经不在了，所以重新写入了它：现在只有你可以读写它。如果其他人也需要它，请重新给他们权限。</source>
        <translation>%1 was no longer there when it was saved, so it was written anew: now only you may read and write it. If others need it too, give them their rights again.</translation>
    </message>
    <message>
        <source>写入 %1 时出错：%2</source>
        <translation>Error while writing %1: %2</translation>
    </message>
    <message>
        <source>原来的文件保留为 %1。</source>
        <translation>The original file is kept as %1.</translation>
    </message>
    <message>
        <source>无法把原来的文件放回 %1：%2</source>
        <translation>The original file could not be put back at %1: %2</translation>
    </message>
    <message>
        <source>保存时无法查看的文件已保留为 %1：%2</source>
        <translation>A file that could not be looked at during the save is kept as %1: %2</translation>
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
    <name>Block</name>
    <message>
        <source>else</source>
        <translation>else</translation>
    </message>
</context>
<context>
    <name>BlockArgLimiter</name>
    <message>
        <source>整型数值类型</source>
        <translation>Integer numeric type</translation>
    </message>
    <message>
        <source>两位小数数值类型</source>
        <translation>Two decimal numeric types</translation>
    </message>
    <message>
        <source>一位小数数值类型</source>
        <translation>A decimal numeric type</translation>
    </message>
    <message>
        <source>最多输入6个汉字或19个字母</source>
        <translation>A maximum of 6 Chinese characters or 19 letters</translation>
    </message>
    <message>
        <source>不能为空</source>
        <translation>Can&apos;t be empty</translation>
    </message>
    <message>
        <source>不能为0</source>
        <translation>Can&apos;t be 0</translation>
    </message>
</context>
<context>
    <name>BlockIO</name>
    <message>
        <source>stop</source>
        <translation>stop</translation>
    </message>
</context>
<context>
    <name>CheckUpdate</name>
    <message>
        <source>更新服务的地址不是 http 或 https 地址</source>
        <translation>the update service&apos;s address is not an http or https address</translation>
    </message>
    <message>
        <source>更新服务在 %1 秒内没有应答</source>
        <translation>the update service did not answer within %1 s</translation>
    </message>
    <message>
        <source>更新服务回答 %1 %2</source>
        <translation>the update service answered %1 %2</translation>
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
    <name>Config</name>
    <message>
        <source>没有写入 %1 的权限</source>
        <translation>No permission to write %1</translation>
    </message>
</context>
<context>
    <name>ConnectorDialig</name>
    <message>
        <source>连接机器人</source>
        <translation>Connect robot</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>热点连接</source>
        <translation>Hotspot connection</translation>
    </message>
    <message>
        <source>有线连接</source>
        <translation>Wire connection</translation>
    </message>
    <message>
        <source>请使用有线方式连接机器人</source>
        <translation>Please use wire connection to connect robot</translation>
    </message>
    <message>
        <source>SSID和密码</source>
        <translation>SSID and Password</translation>
    </message>
    <message>
        <source>无法使用系统的密码存储，热点密码不会被记住</source>
        <translation>No system password store can be used: the hotspot password will not be remembered</translation>
    </message>
</context>
<context>
    <name>DocContainer</name>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>文件 %1 保存成功！</source>
        <translation>File %1 saved successfully!</translation>
    </message>
    <message>
        <source>保存文件失败</source>
        <translation>Save file failure</translation>
    </message>
    <message>
        <source>文件 %1 已经修改.</source>
        <translation>The file %1 has been modified.</translation>
    </message>
    <message>
        <source>需要保存文件吗?</source>
        <translation>Do you need to save the file?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法打开文件 %1</source>
        <translation>Cannot open the file %1</translation>
    </message>
    <message>
        <source>无法打开文件 %1：项目中没有角色</source>
        <translation>Cannot open the file %1: the project has no sprite</translation>
    </message>
    <message>
        <source>保存文件失败：%1</source>
        <translation>Save file failure: %1</translation>
    </message>
    <message>
        <source>文件 %1 已经存在。</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <source>要替换它吗？</source>
        <translation>Do you want to replace it?</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>文件 %1 已在另一个标签页中打开，请先关闭它。</source>
        <translation>The file %1 is open in another tab. Close it there first.</translation>
    </message>
    <message>
        <source>文件 %1 已被其他程序修改，是否覆盖？</source>
        <translation>The file %1 has been changed by another program. Overwrite it?</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件不存在</source>
        <translation>Cannot open the file %1: it does not exist</translation>
    </message>
    <message>
        <source>无法打开文件 %1：无法读取它（%2）</source>
        <translation>Cannot open the file %1: it cannot be read (%2)</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件是空的</source>
        <translation>Cannot open the file %1: the file is empty</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件超过本程序能打开的 %2 MiB</source>
        <translation>Cannot open the file %1: it is larger than the %2 MiB this program can open</translation>
    </message>
    <message>
        <source>无法打开文件 %1：它不是 Scratch 2.0 项目文件</source>
        <translation>Cannot open the file %1: it is not a Scratch 2.0 project file</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件已损坏</source>
        <translation>Cannot open the file %1: the file is damaged</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件中没有项目</source>
        <translation>Cannot open the file %1: there is no project in it</translation>
    </message>
    <message>
        <source>无法打开文件 %1：这是 Scratch 3 项目，本程序只能打开 Scratch 2.0 项目</source>
        <translation>Cannot open the file %1: it is a Scratch 3 project, and this program opens only Scratch 2.0 projects</translation>
    </message>
    <message>
        <source>无法打开文件 %1：项目内容已损坏</source>
        <translation>Cannot open the file %1: the project in it is damaged</translation>
    </message>
    <message>
        <source>无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？</source>
        <translation>The file %1 cannot be read: %2. Whether another program has changed it cannot be told. Overwrite it?</translation>
    </message>
    <message>
        <source>请先连接机器人</source>
        <translation>Please connect the robot first</translation>
    </message>
    <message>
        <source>无法打开文件 %1：这是一个文件夹</source>
        <translation>Cannot open the file %1: it is a folder</translation>
    </message>
    <message>
        <source>无法打开文件 %1：文件解压后的内容超过本程序能打开的 %2 MiB</source>
        <translation>Cannot open the file %1: what it unpacks to is larger than the %2 MiB this program can open</translation>
    </message>
    <message>
        <source>无法打开文件 %1：这不是一个普通文件</source>
        <translation>Cannot open the file %1: it is not a regular file</translation>
    </message>
    <message>
        <source>下载程序</source>
        <translation>Download Program</translation>
    </message>
    <message>
        <source>下载到机器人的程序中将没有以下积木：</source>
        <translation>The program downloaded to the robot will not hold these blocks:</translation>
    </message>
    <message>
        <source>……还有 %1 个</source>
        <translation>…and %1 more</translation>
    </message>
    <message>
        <source>%1 的机器人积木只能在线运行。</source>
        <translation>The robot blocks of %1 run online only.</translation>
    </message>
    <message>
        <source>是否下载不含这些积木的程序？</source>
        <translation>Download the program without them?</translation>
    </message>
    <message>
        <source>仍然下载</source>
        <translation>Download Anyway</translation>
    </message>
    <message>
        <source>%1 不是一个普通文件。</source>
        <translation>%1 is not a regular file.</translation>
    </message>
    <message>
        <source>机器人的程序不能含有以下积木：</source>
        <translation>The robot&apos;s program cannot hold these blocks:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>保存文件 %1 失败：%2</source>
        <translation>Could not save file %1: %2</translation>
    </message>
    <message>
        <source>文件 %1 没有保存。</source>
        <translation>File %1 was not saved.</translation>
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
    <name>FileFingerprint</name>
    <message>
        <source>这不是一个普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
</context>
<context>
    <name>ForeignFile</name>
    <message>
        <source>它属于用户 %1，不是你的。</source>
        <translation>It belongs to user %1, not to you.</translation>
    </message>
    <message>
        <source>其他用户可以更改它。</source>
        <translation>Other users may change it.</translation>
    </message>
</context>
<context>
    <name>FwUpDialog</name>
    <message>
        <source>检查</source>
        <translation>Check whether the </translation>
    </message>
    <message>
        <source>是否需要升级</source>
        <translation> needs to be upgraded</translation>
    </message>
    <message>
        <source>固件</source>
        <translation>firmware</translation>
    </message>
    <message>
        <source>机器人软件</source>
        <translation>robot software</translation>
    </message>
    <message>
        <source>正在检测新版本</source>
        <translation>Checking new version</translation>
    </message>
    <message>
        <source>最新版本:</source>
        <translation>Latest version: </translation>
    </message>
    <message>
        <source>当前版本:</source>
        <translation>Current version: </translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请连接网络</source>
        <translation>Please connect to the network</translation>
    </message>
    <message>
        <source>发现新版本</source>
        <translation>Find a new version of the </translation>
    </message>
    <message>
        <source>暂不升级</source>
        <translation>No</translation>
    </message>
    <message>
        <source>马上升级</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>The current </translation>
    </message>
    <message>
        <source>已经是最新版本</source>
        <translation> is the latest version</translation>
    </message>
    <message>
        <source>In the</source>
        <translation>In the </translation>
    </message>
    <message>
        <source>下载中...</source>
        <translation> downloading...</translation>
    </message>
    <message>
        <source>下载完成.</source>
        <translation>downloading completion.</translation>
    </message>
    <message>
        <source>传输中...</source>
        <translation> transmission...</translation>
    </message>
    <message>
        <source>传输完成</source>
        <translation> transmission completion</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请前往机器人端确认安装.</source>
        <translation>Please go to the robot end to confirm the installation.</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation> download failed</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation> check failed</translation>
    </message>
    <message>
        <source>更新检查失败</source>
        <translation> update check failed</translation>
    </message>
    <message>
        <source>以下文件无法使用：%1</source>
        <translation>These files cannot be used: %1</translation>
    </message>
    <message>
        <source>版本文件无法写入：%1</source>
        <translation>The version file cannot be written: %1</translation>
    </message>
    <message>
        <source>更新失败</source>
        <translation>Update failed</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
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
    <name>Interpreter::Interpreter</name>
    <message>
        <source>脚本嵌套太深，无法运行</source>
        <translation>The script is nested too deeply to run.</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>运行前请先连接机器人</source>
        <translation>Please connect the robot before running</translation>
    </message>
    <message>
        <source>请开启机器人的编程状态</source>
        <translation>Please open the programming state of the robot</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected successfully</translation>
    </message>
    <message>
        <source>当前连接的机器人固件版本过低，</source>
        <translation>The currently connected version of the robot firmware is too low,</translation>
    </message>
    <message>
        <source>请为机器人设置网络并升级固件！</source>
        <translation>please set the network for the robot and upgrade the firmware!</translation>
    </message>
    <message>
        <source>已选择</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>请先连接机器人</source>
        <translation>Please connect the robot first</translation>
    </message>
    <message>
        <source>下载成功</source>
        <translation>Downloaded successfully</translation>
    </message>
    <message>
        <source>音频更新</source>
        <translation>Audio update</translation>
    </message>
    <message>
        <source>正在为你更新必要的音频资源，请稍后</source>
        <translation>Updating audio resources is necessary, please wait a moment.</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>为保证软件正常使用，我们正在为你更新必要的STM32固件，更新成功后，控制器会自动重启</source>
        <translation>To ensure the regular service of the software, we are updating the STM32 system. After the update is successful, the controller will restart automatically.</translation>
    </message>
    <message>
        <source>下载程序</source>
        <translation>Download program</translation>
    </message>
    <message>
        <source>正在下载程序，请稍候</source>
        <translation>Downloading the program, please wait.</translation>
    </message>
    <message>
        <source>机器人正在接收文件，接收完成前不能运行</source>
        <translation>The robot is receiving a file: nothing can run until it has been received.</translation>
    </message>
    <message>
        <source>下载已取消</source>
        <translation>Download cancelled</translation>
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
    <message>
        <source>设置文件已损坏，已另存为 %1，设置已恢复为默认值</source>
        <translation>The settings file was damaged and has been kept as %1; the settings are back to their defaults</translation>
    </message>
    <message>
        <source>设置无法保存：%1</source>
        <translation>The settings could not be saved: %1</translation>
    </message>
    <message>
        <source>设置文件中有无效的值，已另存为 %1，这些设置已恢复为默认值</source>
        <translation>The settings file held invalid values and has been kept as %1; those settings are back to their defaults</translation>
    </message>
    <message>
        <source>此更改只保留到程序关闭：设置无法保存在文件夹 %1 中。</source>
        <translation>This change lasts only until the program closes: the settings cannot be saved in the folder %1.</translation>
    </message>
    <message>
        <source>程序没有使用文件 %1：%2</source>
        <translation>The program did not use the file %1. %2</translation>
    </message>
    <message>
        <source>程序没有使用文件 %1：%2已将它移到 %3。</source>
        <translation>The program did not use the file %1. %2 It was moved to %3.</translation>
    </message>
</context>
<context>
    <name>MenuActions</name>
    <message>
        <source>编程机器人正在努力开发中，敬请期待！</source>
        <translation>Programming robot is being developed, coming soon...</translation>
    </message>
    <message>
        <source>请先连接机器人</source>
        <translation>Please connect the robot first</translation>
    </message>
    <message>
        <source>机器人当前版本不支持固件升级功能</source>
        <translation>The current version of the robot does not support firmware upgrades</translation>
    </message>
    <message>
        <source>请连接网络</source>
        <translation>Please connect to the network</translation>
    </message>
</context>
<context>
    <name>Net::Connector</name>
    <message>
        <source>连接在机器人确认收到文件前断开，机器人上可能已有该文件，请检查或重新下载</source>
        <translation>The link ended before the robot confirmed the file. The robot may hold it: check it, or download it again.</translation>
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
    <message>
        <source>发送文件超时</source>
        <translation>File-sending timeout</translation>
    </message>
    <message>
        <source>未连接机器人</source>
        <translation>No robot is connected</translation>
    </message>
    <message>
        <source>连接设置文件无法使用：%1</source>
        <translation>The link settings file cannot be used: %1</translation>
    </message>
    <message>
        <source>机器人正在接收上一个文件，请等它结束后再下载</source>
        <translation>The robot is still receiving the previous file. Please download again once it has finished.</translation>
    </message>
    <message>
        <source>发送文件失败</source>
        <translation>File-sending failed</translation>
    </message>
</context>
<context>
    <name>Net::ConnectorSerialport</name>
    <message>
        <source>请插入USB</source>
        <translation>Please insert USB</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接超时，请重试</source>
        <translation>Connection timeout, please try again</translation>
    </message>
    <message>
        <source>请求失败</source>
        <translation>Request failed</translation>
    </message>
    <message>
        <source>连接类型不匹配</source>
        <translation>Connection type mismatched</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>下载文件过大,机器人可能不执行!</source>
        <translation>The download file is too big, and the robot may not execute it!</translation>
    </message>
    <message>
        <source>发送文件失败</source>
        <translation>File-sending failed</translation>
    </message>
    <message>
        <source>请求失败,请重新尝试!</source>
        <translation>Request failed, please try again!</translation>
    </message>
    <message>
        <source>发送实时请求失败</source>
        <translation>Request-sending failed</translation>
    </message>
    <message>
        <source>发送文件超时</source>
        <translation>File-sending timeout</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
</context>
<context>
    <name>Net::ConnectorUsb</name>
    <message>
        <source>USB连接错误</source>
        <translation>USB connection error</translation>
    </message>
    <message>
        <source>请插入USB</source>
        <translation>Please insert USB</translation>
    </message>
    <message>
        <source>只能插入一个USB</source>
        <translation>Only one USB can be inserted</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>Connection timeout</translation>
    </message>
    <message>
        <source>连接类型不匹配</source>
        <translation>Connection type mismatched</translation>
    </message>
    <message>
        <source>机器人已被连接,请断开机器人与其他设备的连接</source>
        <translation>The robot has been connected, please disconnect the robot with other devices.</translation>
    </message>
    <message>
        <source>连接机器人失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>建立连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>发送文件失败</source>
        <translation>File-sending failed</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>发送文件超时</source>
        <translation>File-sending timeout</translation>
    </message>
    <message>
        <source>adb 未及时响应</source>
        <translation>adb did not answer in time</translation>
    </message>
    <message>
        <source>找不到 adb：%1</source>
        <translation>adb not found: %1</translation>
    </message>
    <message>
        <source>无法运行 adb：%1（%2）</source>
        <translation>Cannot run adb: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>Net::ConnectorWifi</name>
    <message>
        <source>连接超时</source>
        <translation>Connection timeout</translation>
    </message>
    <message>
        <source>连接类型不匹配</source>
        <translation>Connection type mismatched</translation>
    </message>
    <message>
        <source>机器人已被连接,请断开机器人与其他设备的连接</source>
        <translation>The robot has been connected, please disconnect the robot with other devices.</translation>
    </message>
    <message>
        <source>连接机器人失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>建立连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>发送文件失败</source>
        <translation>File-sending failed</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>发送文件超时</source>
        <translation>File-sending timeout</translation>
    </message>
    <message>
        <source>UDP 端口 %1 已被另一个程序占用（也许是另一位用户正在运行的本程序），收不到机器人的应答</source>
        <translation>UDP port %1 is in use by another program (perhaps this program, run by another user): the robot&apos;s answers cannot arrive</translation>
    </message>
    <message>
        <source>无法使用 UDP 端口 %1：%2</source>
        <translation>UDP port %1 cannot be used: %2</translation>
    </message>
</context>
<context>
    <name>PathWalk</name>
    <message>
        <source>%1 是用户 %2 的链接，指向 %3。它既不属于你，也不属于它所在文件夹的所有者：没有跟随它，也没有写入任何文件。</source>
        <translation>%1 is a link of user %2 that leads to %3. It belongs neither to you nor to the owner of its folder: it was not followed, and nothing was written.</translation>
    </message>
    <message>
        <source>要写入 %1 的文件夹 %2 不存在。</source>
        <translation>The folder %2, where %1 is to be written, does not exist.</translation>
    </message>
    <message>
        <source>%1 不是文件夹：无法写入 %2。</source>
        <translation>%1 is not a folder: %2 cannot be written.</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>%1 cannot be opened: %2</translation>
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
    <name>PxMenu</name>
    <message>
        <source>Tarsel</source>
        <translation>Tarsel</translation>
    </message>
    <message>
        <source>Vona</source>
        <translation>Vona</translation>
    </message>
    <message>
        <source>Ferrow</source>
        <translation>Ferrow</translation>
    </message>
    <message>
        <source>Brannic</source>
        <translation>Brannic</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>main</source>
        <translation>main</translation>
    </message>
</context>
<context>
    <name>RobotTypeSelect</name>
    <message>
        <source>选择机器人</source>
        <translation>Choose robot</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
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
<context>
    <name>SandBox</name>
    <message>
        <source>无法创建或写入文件夹 %1：%2</source>
        <translation>Could not make or write in the folder %1: %2</translation>
    </message>
    <message>
        <source>文件夹 %1 属于用户 %2，不是你的：程序不会在其中读取或保存任何数据。</source>
        <translation>The folder %1 belongs to user %2, not to you: the program neither reads nor keeps any data in it.</translation>
    </message>
    <message>
        <source>其他用户可以更改文件夹 %1：程序不会在其中读取或保存任何数据。</source>
        <translation>Other users may change the folder %1: the program neither reads nor keeps any data in it.</translation>
    </message>
    <message>
        <source>运行 %1 即可让程序使用它。</source>
        <translation>Run %1 to let the program use it.</translation>
    </message>
    <message>
        <source>文件夹 %1 可由一个组写入，而系统的账户无法全部查看，无法确定这个组只有你一人：程序不会在其中读取或保存任何数据。</source>
        <translation>A group may write in the folder %1, and the system&apos;s accounts cannot all be seen, so it cannot be told that this group holds you alone: the program neither reads nor keeps any data in it.</translation>
    </message>
</context>
<context>
    <name>ScratchComment</name>
    <message>
        <source>add comment here...</source>
        <translation>add comment here...</translation>
    </message>
</context>
<context>
    <name>ScriptsPane</name>
    <message>
        <source>运行前请先连接机器人</source>
        <translation>Please connect the robot before running.</translation>
    </message>
    <message>
        <source>有线连接不支持在线运行</source>
        <translation>Online running is not supported over a wired connection.</translation>
    </message>
    <message>
        <source>请开启机器人的编程状态</source>
        <translation>Please turn on the robot&apos;s programming state.</translation>
    </message>
    <message>
        <source>机器人正在接收文件，接收完成前不能运行</source>
        <translation>The robot is receiving a file: nothing can run until it has been received.</translation>
    </message>
</context>
<context>
    <name>Speaker</name>
    <message>
        <source>打招呼</source>
        <translation>Greeting</translation>
    </message>
    <message>
        <source>表情</source>
        <translation>Facial expression</translation>
    </message>
    <message>
        <source>动作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>动物</source>
        <translation>Animals</translation>
    </message>
    <message>
        <source>钢琴</source>
        <translation>Piano</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>交通</source>
        <translation>Transportation</translation>
    </message>
    <message>
        <source>你好</source>
        <translation>Hello</translation>
    </message>
    <message>
        <source>再见</source>
        <translation>Goodbye</translation>
    </message>
    <message>
        <source>反对</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>欢迎</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>请多关照</source>
        <translation>Glad to meet you</translation>
    </message>
    <message>
        <source>加油</source>
        <translation>Cheer up</translation>
    </message>
    <message>
        <source>生气</source>
        <translation>Wrath</translation>
    </message>
    <message>
        <source>傲慢</source>
        <translation>Arrogant</translation>
    </message>
    <message>
        <source>哭泣</source>
        <translation>Cry</translation>
    </message>
    <message>
        <source>激动</source>
        <translation>Excited</translation>
    </message>
    <message>
        <source>惊吓</source>
        <translation>Frightened</translation>
    </message>
    <message>
        <source>委屈</source>
        <translation>Grievance</translation>
    </message>
    <message>
        <source>高兴</source>
        <translation>Happy</translation>
    </message>
    <message>
        <source>可爱</source>
        <translation>Lovely</translation>
    </message>
    <message>
        <source>大笑</source>
        <translation>Laugh</translation>
    </message>
    <message>
        <source>悲伤</source>
        <translation>Sad</translation>
    </message>
    <message>
        <source>愤怒</source>
        <translation>Wrath</translation>
    </message>
    <message>
        <source>调皮</source>
        <translation>Naughty</translation>
    </message>
    <message>
        <source>打寒颤</source>
        <translation>Shiver</translation>
    </message>
    <message>
        <source>卖萌</source>
        <translation>Act cute</translation>
    </message>
    <message>
        <source>赞成</source>
        <translation>Agree</translation>
    </message>
    <message>
        <source>求抱抱</source>
        <translation>Ask for a hug</translation>
    </message>
    <message>
        <source>打哈欠</source>
        <translation>Yawn</translation>
    </message>
    <message>
        <source>睡觉</source>
        <translation>Sleep</translation>
    </message>
    <message>
        <source>休息</source>
        <translation>Rest</translation>
    </message>
    <message>
        <source>鬼鬼祟祟</source>
        <translation>Sneaky</translation>
    </message>
    <message>
        <source>海豹</source>
        <translation>Seal</translation>
    </message>
    <message>
        <source>鹦鹉</source>
        <translation>Parrot</translation>
    </message>
    <message>
        <source>青蛙</source>
        <translation>Frog</translation>
    </message>
    <message>
        <source>羊</source>
        <translation>Sheep</translation>
    </message>
    <message>
        <source>鸡</source>
        <translation>Chicken</translation>
    </message>
    <message>
        <source>鸭子</source>
        <translation>Duck</translation>
    </message>
    <message>
        <source>狗</source>
        <translation>Dog</translation>
    </message>
    <message>
        <source>天鹅</source>
        <translation>Swan</translation>
    </message>
    <message>
        <source>蜜蜂</source>
        <translation>Bee</translation>
    </message>
    <message>
        <source>摩托车</source>
        <translation>Motorcycle</translation>
    </message>
    <message>
        <source>赛车</source>
        <translation>Racing</translation>
    </message>
    <message>
        <source>火车</source>
        <translation>Train</translation>
    </message>
    <message>
        <source>汽车</source>
        <translation>Automobile</translation>
    </message>
    <message>
        <source>飞机</source>
        <translation>Airplane</translation>
    </message>
    <message>
        <source>轮船</source>
        <translation>Ship</translation>
    </message>
    <message>
        <source>自行车</source>
        <translation>Bicycle</translation>
    </message>
    <message>
        <source>直升机</source>
        <translation>Helicopter</translation>
    </message>
    <message>
        <source>低音大鼓</source>
        <translation>Bass drum</translation>
    </message>
    <message>
        <source>军鼓</source>
        <translation>Snare drum</translation>
    </message>
    <message>
        <source>落地鼓</source>
        <translation>Floor Tom</translation>
    </message>
    <message>
        <source>嗵嗵鼓1</source>
        <translation>Tom-toms1</translation>
    </message>
    <message>
        <source>嗵嗵鼓2</source>
        <translation>Tom-toms2</translation>
    </message>
    <message>
        <source>踩镲</source>
        <translation>Hi-Hat</translation>
    </message>
    <message>
        <source>吊镲</source>
        <translation>Suspended cymbal</translation>
    </message>
    <message>
        <source>节奏镲</source>
        <translation>Ride cymbal</translation>
    </message>
    <message>
        <source>镲片</source>
        <translation>Cymbal</translation>
    </message>
</context>
<context>
    <name>Specs</name>
    <message>
        <source>undefined</source>
        <translation>undefined</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>Looks</source>
        <translation>Looks</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>Sensing</source>
        <translation>Sensing</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>More Blocks</source>
        <translation>More Blocks</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>List</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>Math</source>
        <translation>Math</translation>
    </message>
    <message>
        <source>运动</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>声光</source>
        <translation>Acousto-optic</translation>
    </message>
    <message>
        <source>感知</source>
        <translation>Sense</translation>
    </message>
    <message>
        <source>main</source>
        <translation>main</translation>
    </message>
    <message>
        <source>启动小电机 端口</source>
        <translation>Turn on small motor port</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>关闭电机</source>
        <translation>Close motor</translation>
    </message>
    <message>
        <source>启动扬声器</source>
        <translation>Turn on Speaker</translation>
    </message>
    <message>
        <source>超声端口</source>
        <translation>Ultrasonic port</translation>
    </message>
    <message>
        <source>探测到障碍物</source>
        <translation>Obstacle detected</translation>
    </message>
    <message>
        <source>探测距离</source>
        <translation>Detect distance</translation>
    </message>
    <message>
        <source>碰撞端口</source>
        <translation>Collision port</translation>
    </message>
    <message>
        <source>碰到物体</source>
        <translation>Encounter an object</translation>
    </message>
    <message>
        <source>颜色传感器识别到</source>
        <translation>Color sensor recognition</translation>
    </message>
    <message>
        <source>灰度端口</source>
        <translation>Grayscale port</translation>
    </message>
    <message>
        <source>探测值</source>
        <translation>Detected value</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>小电机</source>
        <translation> Small motor </translation>
    </message>
    <message>
        <source>大电机</source>
        <translation> Big motor </translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>启动LED</source>
        <translation>Turn on LED</translation>
    </message>
    <message>
        <source>显示字符</source>
        <translation>Display characters</translation>
    </message>
    <message>
        <source>显示照片</source>
        <translation>Display photos</translation>
    </message>
    <message>
        <source>麦克风录音</source>
        <translation>Microphone recording</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>Second</translation>
    </message>
    <message>
        <source>摄像头端口CAM 拍照</source>
        <translation>Camera port</translation>
    </message>
    <message>
        <source>获取指南针角度</source>
        <translation>Read compass degree</translation>
    </message>
    <message>
        <source>指南针校准</source>
        <translation>Compass calibration</translation>
    </message>
    <message>
        <source>陀螺仪探测到</source>
        <translation>Gyroscope detected</translation>
    </message>
    <message>
        <source>时钟复位</source>
        <translation>Time reset</translation>
    </message>
    <message>
        <source>系统时间</source>
        <translation>System time</translation>
    </message>
    <message>
        <source>智能电机ID</source>
        <translation>Smart motor ID</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Degree</translation>
    </message>
    <message>
        <source>智能灯ID</source>
        <translation>Smart LED ID</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>电磁铁端口</source>
        <translation>Electromagnet port</translation>
    </message>
    <message>
        <source>磁敏端口</source>
        <translation>Magnetic port</translation>
    </message>
    <message>
        <source>探测有无磁场</source>
        <translation>Detect magnetic field</translation>
    </message>
    <message>
        <source>火焰端口</source>
        <translation>Flame port</translation>
    </message>
    <message>
        <source>探测热光源强度</source>
        <translation>Detect heat source intensity</translation>
    </message>
    <message>
        <source>光敏端口</source>
        <translation>Photosensitive port</translation>
    </message>
    <message>
        <source>探测环境光亮度</source>
        <translation>Detect brightness</translation>
    </message>
    <message>
        <source>温度端口</source>
        <translation>Temperature port</translation>
    </message>
    <message>
        <source>探测环境温度</source>
        <translation>Detect temperature</translation>
    </message>
    <message>
        <source>麦克风检测声音音量值</source>
        <translation>Microphone detects sound volume</translation>
    </message>
    <message>
        <source>wait</source>
        <translation>wait</translation>
    </message>
    <message>
        <source>secs</source>
        <translation>secs</translation>
    </message>
    <message>
        <source>repeat</source>
        <translation>repeat</translation>
    </message>
    <message>
        <source>forever</source>
        <translation>forever</translation>
    </message>
    <message>
        <source>if</source>
        <translation>if</translation>
    </message>
    <message>
        <source>then</source>
        <translation>then</translation>
    </message>
    <message>
        <source>wait until</source>
        <translation>wait until</translation>
    </message>
    <message>
        <source>repeat until</source>
        <translation>repeat until</translation>
    </message>
    <message>
        <source>and</source>
        <translation>and</translation>
    </message>
    <message>
        <source>or</source>
        <translation>or</translation>
    </message>
    <message>
        <source>not</source>
        <translation>not</translation>
    </message>
</context>
<context>
    <name>SsidDialog</name>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>SSID不能为空，请重新输入!</source>
        <translation>SSID can&apos;t be empty, please re-enter!</translation>
    </message>
    <message>
        <source>SSID长度不能超过50，请重新输入!</source>
        <translation>SSID length can&apos;t exceed 50 characters, please re-enter!</translation>
    </message>
    <message>
        <source>密码不能为空，请重新输入!</source>
        <translation>Password can not be empty, please re-enter!</translation>
    </message>
    <message>
        <source>密码长度不能超过50，请重新输入!</source>
        <translation>Password length can not exceed 50 characters, please re-enter!</translation>
    </message>
</context>
<context>
    <name>TopView</name>
    <message>
        <source>机器人选择</source>
        <translation>Select robot</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>音效</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>固件</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>机器人软件</source>
        <translation>Robot software</translation>
    </message>
    <message>
        <source>更新</source>
        <translation> Update</translation>
    </message>
    <message>
        <source>只有热点（Wi-Fi）连接才能在线运行程序，请通过当前连接下载程序</source>
        <translation>Programs run live over a hotspot (Wi-Fi) connection only. Download the program over this connection.</translation>
    </message>
    <message>
        <source>此型号的机器人只能运行下载到机器人中的程序，请通过当前连接下载程序</source>
        <translation>This robot model runs a program only once it is downloaded to the robot. Download the program over this connection.</translation>
    </message>
    <message>
        <source>机器人正在接收文件，接收完成前不能运行</source>
        <translation>The robot is receiving a file: nothing can run until it has been received.</translation>
    </message>
</context>
<context>
    <name>UpdateCheckDialog</name>
    <message>
        <source>新版本检测</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>正在检测新版本</source>
        <translation>Checking for a new version</translation>
    </message>
    <message>
        <source>检查更新失败.</source>
        <translation>Update check failed</translation>
    </message>
    <message>
        <source>检查到新版本，点击确定下载最新版.</source>
        <translation>New version is discovered, press OK to download the latest version</translation>
    </message>
    <message>
        <source>已是最新版本，无须更新.</source>
        <translation>Latest version, no more updates</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>当前版本: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>检查更新失败：
%1</source>
        <translation>Update check failed:
%1</translation>
    </message>
</context>
<context>
    <name>ZipIO</name>
    <message>
        <source>项目太大，保存后的文件将超过本程序能打开的 %1 MiB</source>
        <translation>the project is too large: the saved file would exceed the %1 MiB this program can open</translation>
    </message>
    <message>
        <source>文件一直在被其他程序修改</source>
        <translation>the file keeps being changed by another program</translation>
    </message>
</context>
<context>
    <name>import::encodeBin</name>
    <message>
        <source>程序名不能包含“/”或“\”，也不能是“.”或“..”</source>
        <translation>The program name must not contain “/” or “\” and must not be “.” or “..”.</translation>
    </message>
    <message>
        <source>没有可下载的程序</source>
        <translation>There is no program to download.</translation>
    </message>
    <message>
        <source>程序太大：%1 条指令，最多 %2 条</source>
        <translation>The program is too large: %1 instructions, at most %2.</translation>
    </message>
    <message>
        <source>程序文件写入失败：%1</source>
        <translation>Could not write the program file: %1</translation>
    </message>
</context>
<context>
    <name>scratch::BlockMenus</name>
    <message>
        <source>大电机</source>
        <translation>Big motor</translation>
    </message>
    <message>
        <source>小电机</source>
        <translation>Small motor</translation>
    </message>
    <message>
        <source>正转</source>
        <translation>Rotate clockwise</translation>
    </message>
    <message>
        <source>反转</source>
        <translation>Rotate counterclockwise</translation>
    </message>
    <message>
        <source>电机</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>扬声器</source>
        <translation>Speaker</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>不等待</source>
        <translation>No more waiting</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>黄</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>下俯</source>
        <translation>Pitch down</translation>
    </message>
    <message>
        <source>上仰</source>
        <translation>Pitch up</translation>
    </message>
    <message>
        <source>左倾</source>
        <translation>Left-deviated</translation>
    </message>
    <message>
        <source>右倾</source>
        <translation>Right-deviated</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>呼吸</source>
        <translation>Breathe</translation>
    </message>
    <message>
        <source>频闪</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>duplicate</source>
        <translation>copy</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>delete</translation>
    </message>
    <message>
        <source>right</source>
        <translation>right</translation>
    </message>
    <message>
        <source>left</source>
        <translation>left</translation>
    </message>
    <message>
        <source>up</source>
        <translation>up</translation>
    </message>
    <message>
        <source>down</source>
        <translation>down</translation>
    </message>
</context>
</TS>
