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
<context>
    <name>QObject</name>
    <message>
        <source>main</source>
        <translation>main</translation>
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
</TS>
