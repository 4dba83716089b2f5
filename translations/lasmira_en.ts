<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>lasmira</name>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>撤消选定</source>
        <translation>Deselect</translation>
    </message>
    <message>
        <source>选定屏蔽对象</source>
        <translation>Select shielded</translation>
    </message>
    <message>
        <source>请指定一个基点或[中心点(G)/左上角(E)/左下角(C)/右上角(U)/右下角(M)/左中心(D)/右中心(J)/上中心(T)/下中心(B)]&lt;中心点&gt;：</source>
        <translation>Specify a base point or [Center(G)/top lEft(E)/bottom left(C)/top right(U)/bottom right(M)/left miDdle(D)/right middle(J)/Top middle(T)/Bottom middle(B)]&lt;Center&gt;: </translation>
    </message>
    <message>
        <source>请指定一个基点或</source>
        <translation>Specify a base point or </translation>
    </message>
    <message>
        <source>中心点</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>左中心</source>
        <translation>Left middle</translation>
    </message>
    <message>
        <source>右中心</source>
        <translation>Right middle</translation>
    </message>
    <message>
        <source>上中心</source>
        <translation>Top middle</translation>
    </message>
    <message>
        <source>下中心</source>
        <translation>Bottom middle</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>请输入两轴的移动距离[X,Y]或[插入点位置(P)]&lt;0,0&gt;：</source>
        <translation>Enter the move distance [X,Y] or [insertion Point(P)]&lt;0,0&gt;: </translation>
    </message>
    <message>
        <source>请输入两轴的移动距离</source>
        <translation>Enter the move distance </translation>
    </message>
    <message>
        <source>或</source>
        <translation> or </translation>
    </message>
    <message>
        <source>插入点位置</source>
        <translation>insertion point</translation>
    </message>
    <message>
        <source>请输入插入点坐标[X,Y]或[移动距离(D)]&lt;基点&gt;：</source>
        <translation>Enter the insertion point [X,Y] or [move Distance(D)]&lt;base point&gt;: </translation>
    </message>
    <message>
        <source>请输入插入点坐标</source>
        <translation>Enter the insertion point </translation>
    </message>
    <message>
        <source>移动距离</source>
        <translation>move distance</translation>
    </message>
    <message>
        <source>基点</source>
        <translation>base point</translation>
    </message>
    <message>
        <source>请输入旋转角度&lt;0&gt;：</source>
        <translation>Enter the rotation angle &lt;0&gt;: </translation>
    </message>
    <message>
        <source>请输入旋转角度</source>
        <translation>Enter the rotation angle </translation>
    </message>
    <message>
        <source>请指定一个起点坐标[X,Y]：</source>
        <translation>Specify the start point [X,Y]: </translation>
    </message>
    <message>
        <source>请指定一个起点坐标</source>
        <translation>Specify the start point </translation>
    </message>
    <message>
        <source>请指定下一个点坐标[X,Y]：</source>
        <translation>Specify the next point [X,Y]: </translation>
    </message>
    <message>
        <source>请指定下一个点坐标</source>
        <translation>Specify the next point </translation>
    </message>
    <message>
        <source>请指定矩形对角坐标[X,Y]：</source>
        <translation>Specify the opposite corner [X,Y]: </translation>
    </message>
    <message>
        <source>请指定矩形对角坐标</source>
        <translation>Specify the opposite corner </translation>
    </message>
    <message>
        <source>请指定一个圆弧起点坐标[X,Y]：</source>
        <translation>Specify the arc start point [X,Y]: </translation>
    </message>
    <message>
        <source>请指定一个圆弧起点坐标</source>
        <translation>Specify the arc start point </translation>
    </message>
    <message>
        <source>请指定一个圆弧终点坐标[X,Y]：</source>
        <translation>Specify the arc end point [X,Y]: </translation>
    </message>
    <message>
        <source>请指定一个圆弧终点坐标</source>
        <translation>Specify the arc end point </translation>
    </message>
    <message>
        <source>请指定圆弧任一点坐标[X,Y]：</source>
        <translation>Specify a point on the arc [X,Y]: </translation>
    </message>
    <message>
        <source>请指定圆弧任一点坐标</source>
        <translation>Specify a point on the arc </translation>
    </message>
    <message>
        <source>请指定圆心坐标[X,Y]：</source>
        <translation>Specify the center [X,Y]: </translation>
    </message>
    <message>
        <source>请指定圆心坐标</source>
        <translation>Specify the center </translation>
    </message>
    <message>
        <source>请指定椭圆心坐标[X,Y]：</source>
        <translation>Specify the ellipse center [X,Y]: </translation>
    </message>
    <message>
        <source>请指定椭圆心坐标</source>
        <translation>Specify the ellipse center </translation>
    </message>
    <message>
        <source>请指定水平轴A和垂直轴B的长度[A,B]：</source>
        <translation>Specify the horizontal axis A and vertical axis B [A,B]: </translation>
    </message>
    <message>
        <source>请指定水平轴</source>
        <translation>Specify the horizontal axis </translation>
    </message>
    <message>
        <source>和垂直轴</source>
        <translation> and vertical axis </translation>
    </message>
    <message>
        <source>的长度</source>
        <translation> lengths </translation>
    </message>
    <message>
        <source>请指定圆的半径长度：</source>
        <translation>Specify the radius: </translation>
    </message>
    <message>
        <source>请指定椭圆的起角：</source>
        <translation>Specify the start angle of the ellipse: </translation>
    </message>
    <message>
        <source>请指定椭圆的终角：</source>
        <translation>Specify the end angle of the ellipse: </translation>
    </message>
    <message>
        <source>无效字符</source>
        <translation>Invalid character</translation>
    </message>
    <message>
        <source>语法错误</source>
        <translation>Syntax error</translation>
    </message>
    <message>
        <source>请先选取对象</source>
        <translation>Select objects first</translation>
    </message>
    <message>
        <source>上次操作尚未完成，按 Esc 即可终止</source>
        <translation>The last command is not finished; press Esc to end it</translation>
    </message>
    <message>
        <source>上次操作尚未完成，按</source>
        <translation>The last command is not finished; press</translation>
    </message>
    <message>
        <source>即可终止</source>
        <translation>to end it</translation>
    </message>
    <message>
        <source>撤消 </source>
        <translation>Undo </translation>
    </message>
    <message>
        <source>撤消</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做 </source>
        <translation>Redo </translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>阵列数目过大</source>
        <translation>Too many array copies</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>垂直翻转</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>水平翻转</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>阵列</source>
        <translation>Array</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>线段</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>距形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>整圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>已被占用</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>无设备</source>
        <translation>No device</translation>
    </message>
    <message>
        <source>匿名设备</source>
        <translation>Unnamed device</translation>
    </message>
    <message>
        <source>模拟控制器</source>
        <translation>Simulated controller</translation>
    </message>
    <message>
        <source>刷新设备列表</source>
        <translation>Refresh device list</translation>
    </message>
    <message>
        <source>没有可用的端口资源，请关闭一个其它占用端口资源的程序再运行本应用程序，
如果还不能解决问题请重新启动计算机后再运行本应用程序。
如个重启计算机后还不能解决问题，请打开计算机的硬件设备管理器，检查并解决串口资源问题。</source>
        <translation>No serial port is available. Close another program that uses a port and start this program again.
If that does not help, restart the computer and start this program again.
If the problem remains after a restart, open the device manager and check the serial ports.</translation>
    </message>
    <message>
        <source>没有可用的端口资源，请关闭一个其它占用端口资源的程序再运行本应用程序，</source>
        <translation>No serial port is available. Close another program that uses a port and start this program again.</translation>
    </message>
    <message>
        <source>如果还不能解决问题请重新启动计算机后再运行本应用程序。</source>
        <translation>If that does not help, restart the computer and start this program again.</translation>
    </message>
    <message>
        <source>如个重启计算机后还不能解决问题，请打开计算机的硬件设备管理器，检查并解决串口资源问题。</source>
        <translation>If the problem remains after a restart, open the device manager and check the serial ports.</translation>
    </message>
    <message>
        <source>通讯正在进行中，建议等待通讯完成后再操作。
确实要终止当前通讯吗？</source>
        <translation>Communication is in progress; it is better to wait until it ends.
Stop the current communication?</translation>
    </message>
    <message>
        <source>通讯正在进行中，建议等待通讯完成后再操作。</source>
        <translation>Communication is in progress; it is better to wait until it ends.</translation>
    </message>
    <message>
        <source>确实要终止当前通讯吗？</source>
        <translation>Stop the current communication?</translation>
    </message>
    <message>
        <source>通讯失败，连接超时。请重试</source>
        <translation>Communication failed: the connection timed out. Please try again</translation>
    </message>
    <message>
        <source>错误号：</source>
        <translation>Error code: </translation>
    </message>
    <message>
        <source>图形无效</source>
        <translation>The drawing is not valid</translation>
    </message>
    <message>
        <source>     (共</source>
        <translation>     (total </translation>
    </message>
    <message>
        <source>共</source>
        <translation>total </translation>
    </message>
    <message>
        <source>下载校验失败：读回的文件在第 </source>
        <translation>Download check failed: the file read back differs from the data sent at byte </translation>
    </message>
    <message>
        <source>下载校验失败：读回的文件在第</source>
        <translation>Download check failed: the file read back differs from the data sent at byte</translation>
    </message>
    <message>
        <source> 字节处与发送的数据不同</source>
        <translation> (counted from 0)</translation>
    </message>
    <message>
        <source>字节处与发送的数据不同</source>
        <translation>(counted from 0)</translation>
    </message>
    <message>
        <source>存储器空间不足！</source>
        <translation>Not enough space in the device memory!</translation>
    </message>
    <message>
        <source>文件数已超出额定范围(最多240个)！请删除部分没用的文件或执行格式化操作进行全面清除</source>
        <translation>Too many files (at most 240)! Delete files you no longer need, or format the memory to clear it completely</translation>
    </message>
    <message>
        <source>文件数已超出额定范围</source>
        <translation>Too many files </translation>
    </message>
    <message>
        <source>最多</source>
        <translation>at most </translation>
    </message>
    <message>
        <source>个</source>
        <translation> files</translation>
    </message>
    <message>
        <source>！请删除部分没用的文件或执行格式化操作进行全面清除</source>
        <translation>! Delete files you no longer need, or format the memory to clear it completely</translation>
    </message>
    <message>
        <source>下载数据出错，请重试</source>
        <translation>Download error, please try again</translation>
    </message>
    <message>
        <source>设备在下载过程中重新启动，文件没有保存。请重新下载</source>
        <translation>The device restarted during the download and the file was not saved. Please download again</translation>
    </message>
    <message>
        <source>下载校验失败：无法读回刚下载的文件</source>
        <translation>Download check failed: the file just downloaded cannot be read back</translation>
    </message>
    <message>
        <source>正在传送数据……………</source>
        <translation>Sending data...</translation>
    </message>
    <message>
        <source>正在校验数据……………</source>
        <translation>Checking data...</translation>
    </message>
    <message>
        <source>总容量：未知</source>
        <translation>Capacity: unknown</translation>
    </message>
    <message>
        <source>已用空间：未知</source>
        <translation>Used: unknown</translation>
    </message>
    <message>
        <source>可用空间：未知</source>
        <translation>Free: unknown</translation>
    </message>
    <message>
        <source>当前文件大小：未知</source>
        <translation>Current file size: unknown</translation>
    </message>
    <message>
        <source>总容量：</source>
        <translation>Capacity: </translation>
    </message>
    <message>
        <source>已用空间：</source>
        <translation>Used: </translation>
    </message>
    <message>
        <source>可用空间：</source>
        <translation>Free: </translation>
    </message>
    <message>
        <source>当前文件大小：</source>
        <translation>Current file size: </translation>
    </message>
    <message>
        <source>正在格式化………
</source>
        <translation>Formatting...
</translation>
    </message>
    <message>
        <source>正在格式化………</source>
        <translation>Formatting...</translation>
    </message>
    <message>
        <source>
已完成：</source>
        <translation>
Done: </translation>
    </message>
    <message>
        <source>已完成：</source>
        <translation>Done: </translation>
    </message>
    <message>
        <source>读取文件表出错，请重试刷新</source>
        <translation>Error reading the file table; please refresh again</translation>
    </message>
    <message>
        <source>文件表数据有误，已忽略无法识别的部分。请重试刷新</source>
        <translation>The file table has errors; the unreadable part was ignored. Please refresh again</translation>
    </message>
    <message>
        <source>警告：格式化将丢失设备存储器上的所有数据。
惹想格式化单击“确定”，惹想退出单击“取消”。</source>
        <translation>Warning: formatting erases all data in the device memory.
Click &quot;OK&quot; to format, or &quot;Cancel&quot; to leave.</translation>
    </message>
    <message>
        <source>警告：格式化将丢失设备存储器上的所有数据。</source>
        <translation>Warning: formatting erases all data in the device memory.</translation>
    </message>
    <message>
        <source>惹想格式化单击“确定”，惹想退出单击“取消”。</source>
        <translation>Click &quot;OK&quot; to format, or &quot;Cancel&quot; to leave.</translation>
    </message>
    <message>
        <source>格式化完成</source>
        <translation>Formatting finished</translation>
    </message>
    <message>
        <source>格式化失败：设备没有完成格式化</source>
        <translation>Formatting failed: the device did not finish formatting</translation>
    </message>
    <message>
        <source>关闭激光的命令未能送达设备，激光可能仍在出光！
请立即按下设备的急停按钮或切断激光电源。</source>
        <translation>The laser-off command did not reach the device; the laser may still be firing!
Press the emergency stop of the machine or switch off the laser power now.</translation>
    </message>
    <message>
        <source>关闭激光的命令未能送达设备，激光可能仍在出光！</source>
        <translation>The laser-off command did not reach the device; the laser may still be firing!</translation>
    </message>
    <message>
        <source>请立即按下设备的急停按钮或切断激光电源。</source>
        <translation>Press the emergency stop of the machine or switch off the laser power now.</translation>
    </message>
    <message>
        <source>停止移动的命令未能送达设备，激光头可能仍在移动！
请立即按下设备的急停按钮或切断电源。</source>
        <translation>The stop command did not reach the device; the head may still be moving!
Press the emergency stop of the machine or switch off the power now.</translation>
    </message>
    <message>
        <source>停止移动的命令未能送达设备，激光头可能仍在移动！</source>
        <translation>The stop command did not reach the device; the head may still be moving!</translation>
    </message>
    <message>
        <source>请立即按下设备的急停按钮或切断电源。</source>
        <translation>Press the emergency stop of the machine or switch off the power now.</translation>
    </message>
    <message>
        <source>提取设备参数成功</source>
        <translation>Device parameters read</translation>
    </message>
    <message>
        <source>提取设备参数失败，错误号：</source>
        <translation>Reading the device parameters failed, error code: </translation>
    </message>
    <message>
        <source>读取坐标失败</source>
        <translation>Reading the position failed</translation>
    </message>
    <message>
        <source>提取系统参数失败，错误号：</source>
        <translation>Reading the system parameters failed, error code: </translation>
    </message>
    <message>
        <source>提取系统参数成功</source>
        <translation>System parameters read</translation>
    </message>
    <message>
        <source>提交系统参数失败，错误号：</source>
        <translation>Sending the system parameters failed, error code: </translation>
    </message>
    <message>
        <source>提交系统参数成功</source>
        <translation>System parameters sent</translation>
    </message>
    <message>
        <source>提交设备参数失败，错误号：</source>
        <translation>Sending the device parameters failed, error code: </translation>
    </message>
    <message>
        <source>提交设备参数成功</source>
        <translation>Device parameters sent</translation>
    </message>
    <message>
        <source>的数值超出设备可接受的范围</source>
        <translation>: the value is outside the range the device accepts</translation>
    </message>
    <message>
        <source>转距</source>
        <translation>Travel per turn</translation>
    </message>
    <message>
        <source>雕刻缓冲(mm)</source>
        <translation>Engraving margin (mm)</translation>
    </message>
    <message>
        <source>雕刻缓冲</source>
        <translation>Engraving margin </translation>
    </message>
    <message>
        <source>X轴细分步</source>
        <translation>X steps per turn</translation>
    </message>
    <message>
        <source>轴细分步</source>
        <translation> steps per turn</translation>
    </message>
    <message>
        <source>Y轴细分步</source>
        <translation>Y steps per turn</translation>
    </message>
    <message>
        <source>台面宽度(mm)</source>
        <translation>Table width (mm)</translation>
    </message>
    <message>
        <source>台面宽度</source>
        <translation>Table width </translation>
    </message>
    <message>
        <source>台面高度(mm)</source>
        <translation>Table height (mm)</translation>
    </message>
    <message>
        <source>台面高度</source>
        <translation>Table height </translation>
    </message>
    <message>
        <source>X轴间隙(mm)</source>
        <translation>X backlash (mm)</translation>
    </message>
    <message>
        <source>轴间隙</source>
        <translation> backlash </translation>
    </message>
    <message>
        <source>Y轴间隙(mm)</source>
        <translation>Y backlash (mm)</translation>
    </message>
    <message>
        <source>X轴补偿范围</source>
        <translation>X compensation range</translation>
    </message>
    <message>
        <source>轴补偿范围</source>
        <translation> compensation range</translation>
    </message>
    <message>
        <source>Y轴补偿范围</source>
        <translation>Y compensation range</translation>
    </message>
    <message>
        <source>X轴反向偏移</source>
        <translation>X reverse offset</translation>
    </message>
    <message>
        <source>轴反向偏移</source>
        <translation> reverse offset</translation>
    </message>
    <message>
        <source>Y轴反向偏移</source>
        <translation>Y reverse offset</translation>
    </message>
    <message>
        <source>初 速 度</source>
        <translation>Start speed</translation>
    </message>
    <message>
        <source>初</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>速</source>
        <translation>spe</translation>
    </message>
    <message>
        <source>度</source>
        <translation>ed</translation>
    </message>
    <message>
        <source>加 速 度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>加</source>
        <translation>Accel</translation>
    </message>
    <message>
        <source>最高速度</source>
        <translation>Maximum speed</translation>
    </message>
    <message>
        <source>复位速度</source>
        <translation>Homing speed</translation>
    </message>
    <message>
        <source>点动步距</source>
        <translation>Jog step</translation>
    </message>
    <message>
        <source>点动步距：</source>
        <translation>Jog step: </translation>
    </message>
    <message>
        <source>初 速 度：</source>
        <translation>Start speed: </translation>
    </message>
    <message>
        <source>度：</source>
        <translation>ed: </translation>
    </message>
    <message>
        <source>加 速 度：</source>
        <translation>Acceleration: </translation>
    </message>
    <message>
        <source>最高速度：</source>
        <translation>Maximum speed: </translation>
    </message>
    <message>
        <source>复位速度：</source>
        <translation>Homing speed: </translation>
    </message>
    <message>
        <source>激光功率：</source>
        <translation>Laser power: </translation>
    </message>
    <message>
        <source>控光模式：只能是0（自动模式）或255（手动模式）</source>
        <translation>Laser control mode: only 0 (automatic) or 255 (manual)</translation>
    </message>
    <message>
        <source>控光模式：只能是</source>
        <translation>Laser control mode: only </translation>
    </message>
    <message>
        <source>（自动模式）或</source>
        <translation> (automatic) or </translation>
    </message>
    <message>
        <source>（手动模式）</source>
        <translation> (manual)</translation>
    </message>
    <message>
        <source>复位坐标X：</source>
        <translation>Home position X: </translation>
    </message>
    <message>
        <source>复位坐标</source>
        <translation>Home position </translation>
    </message>
    <message>
        <source>复位坐标Y：</source>
        <translation>Home position Y: </translation>
    </message>
    <message>
        <source>此值必须为介于0到100之间的有效数字</source>
        <translation>The value must be a number from 0 to 100</translation>
    </message>
    <message>
        <source>此值必须为介于</source>
        <translation>The value must be a number from </translation>
    </message>
    <message>
        <source>到</source>
        <translation> to </translation>
    </message>
    <message>
        <source>之间的有效数字</source>
        <translation>.</translation>
    </message>
    <message>
        <source>此值必须为大于0的有效数字</source>
        <translation>The value must be a number greater than 0</translation>
    </message>
    <message>
        <source>此值必须为大于</source>
        <translation>The value must be a number greater than </translation>
    </message>
    <message>
        <source>的有效数字</source>
        <translation>.</translation>
    </message>
    <message>
        <source>存储器无效，请格式化！</source>
        <translation>The device memory is not valid; please format it!</translation>
    </message>
    <message>
        <source>设备参数验证失败，导致失败的原因可能是“通讯设置……”中“发送缓冲时间”的值太小，请增加1mS试试看</source>
        <translation>Checking the device parameters failed. The &quot;Send buffer time&quot; under &quot;Communication settings...&quot; may be too short; try adding 1 ms</translation>
    </message>
    <message>
        <source>设备参数验证失败，导致失败的原因可能是“通讯设置……”中“发送缓冲时间”的值太小，请增加</source>
        <translation>Checking the device parameters failed. The &quot;Send buffer time&quot; under &quot;Communication settings...&quot; may be too short; try adding </translation>
    </message>
    <message>
        <source>试试看</source>
        <translation>.</translation>
    </message>
    <message>
        <source>设备没有响应</source>
        <translation>The device does not answer</translation>
    </message>
    <message>
        <source>%02d：%02d：%04.1f</source>
        <translation>%02d:%02d:%04.1f</translation>
    </message>
    <message>
        <source>设备正在运行！</source>
        <translation>Device running!</translation>
    </message>
    <message>
        <source>设备就绪！</source>
        <translation>Device ready!</translation>
    </message>
    <message>
        <source>无设备！</source>
        <translation>No device!</translation>
    </message>
    <message>
        <source>设备正在运行</source>
        <translation>Device running</translation>
    </message>
    <message>
        <source>设备就绪</source>
        <translation>Device ready</translation>
    </message>
    <message>
        <source>当前加工时间：</source>
        <translation>Current run time: </translation>
    </message>
    <message>
        <source>上次加工时间：</source>
        <translation>Last run time: </translation>
    </message>
    <message>
        <source>全部内容：</source>
        <translation>Contents: </translation>
    </message>
    <message>
        <source>个图形单元<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation> shapes<byte value="xd"/>
<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>个图形单元</source>
        <translation>shapes</translation>
    </message>
    <message>
        <source>最小矩形：</source>
        <translation>Bounding box: </translation>
    </message>
    <message>
        <source>文件不存在或无法打开</source>
        <translation>The file does not exist or cannot be opened</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>The file is empty</translation>
    </message>
    <message>
        <source>文件格式无法识别</source>
        <translation>The file format is not recognised</translation>
    </message>
    <message>
        <source>文件不完整</source>
        <translation>The file is incomplete</translation>
    </message>
    <message>
        <source>文件超出可读取的大小</source>
        <translation>The file is larger than can be read</translation>
    </message>
    <message>
        <source>不支持这种文件类型</source>
        <translation>This file type is not supported</translation>
    </message>
    <message>
        <source>文件不完整，已读取 </source>
        <translation>The file is incomplete; read </translation>
    </message>
    <message>
        <source>文件不完整，已读取</source>
        <translation>The file is incomplete; read</translation>
    </message>
    <message>
        <source> 个图形单元</source>
        <translation> shapes</translation>
    </message>
    <message>
        <source>正在读取数据，已取得图形单元:</source>
        <translation>Reading data, shapes so far:</translation>
    </message>
    <message>
        <source>正在读取数据，已取得图形单元</source>
        <translation>Reading data, shapes so far</translation>
    </message>
    <message>
        <source>请结束你尚未完成的操作再继续</source>
        <translation>Finish the command in progress first</translation>
    </message>
    <message>
        <source>无法读取文件：</source>
        <translation>Cannot read the file: </translation>
    </message>
    <message>
        <source>不能保存到非普通文件：</source>
        <translation>Cannot save to something that is not a regular file: </translation>
    </message>
    <message>
        <source>初速度</source>
        <translation>Start speed</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>mm/s²</source>
        <translation>mm/s²</translation>
    </message>
    <message>
        <source>²</source>
        <translation>²</translation>
    </message>
    <message>
        <source>驱动速度</source>
        <translation>Drive speed</translation>
    </message>
    <message>
        <source>雕刻密度</source>
        <translation>Engraving pitch</translation>
    </message>
    <message>
        <source>激光功率1</source>
        <translation>Laser power 1</translation>
    </message>
    <message>
        <source>激光功率</source>
        <translation>Laser power </translation>
    </message>
    <message>
        <source>激光功率2</source>
        <translation>Laser power 2</translation>
    </message>
    <message>
        <source>出光提前</source>
        <translation>Laser-on lead</translation>
    </message>
    <message>
        <source>关光延时</source>
        <translation>Laser-off delay</translation>
    </message>
    <message>
        <source>输出模式</source>
        <translation>Output mode</translation>
    </message>
    <message>
        <source>切割模式</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>划线模式</source>
        <translation>Score</translation>
    </message>
    <message>
        <source>雕刻模式</source>
        <translation>Engraving mode</translation>
    </message>
    <message>
        <source>双向雕刻</source>
        <translation>Bidirectional</translation>
    </message>
    <message>
        <source>单向雕刻</source>
        <translation>One direction</translation>
    </message>
    <message>
        <source>此值必须为介于0到255之间的有效数字</source>
        <translation>The value must be a number from 0 to 255</translation>
    </message>
    <message>
        <source>正在排列第</source>
        <translation>Sorting the cutting order of layer </translation>
    </message>
    <message>
        <source>层切割顺序，请稍候……  已经完成：</source>
        <translation>, please wait...  Done: </translation>
    </message>
    <message>
        <source>层切割顺序，请稍候……</source>
        <translation>, please wait...</translation>
    </message>
    <message>
        <source>已经完成：</source>
        <translation>Done: </translation>
    </message>
    <message>
        <source>请选定雕刻对象</source>
        <translation>Select the objects to engrave</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>新建(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>打开(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>导入(&amp;I)...</source>
        <translation>&amp;Import...</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>另存为PLT(&amp;P)...</source>
        <translation>Save as &amp;PLT...</translation>
    </message>
    <message>
        <source>通讯设置(&amp;C)....</source>
        <translation>&amp;Communication Settings...</translation>
    </message>
    <message>
        <source>通讯设置</source>
        <translation>Communication settings</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>撤消(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;O)</source>
        <translation>Red&amp;o</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>撤消选定(&amp;Q)   Esc</source>
        <translation>Deselect (&amp;Q)   Esc</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>阵列(&amp;A)</source>
        <translation>&amp;Array</translation>
    </message>
    <message>
        <source>旋转(&amp;R)</source>
        <translation>&amp;Rotate</translation>
    </message>
    <message>
        <source>垂直翻转(&amp;V)</source>
        <translation>Flip &amp;Vertically</translation>
    </message>
    <message>
        <source>水平翻转(&amp;H)</source>
        <translation>Flip &amp;Horizontally</translation>
    </message>
    <message>
        <source>移动(&amp;M)</source>
        <translation>&amp;Move</translation>
    </message>
    <message>
        <source>缩放(&amp;S)</source>
        <translation>&amp;Scale</translation>
    </message>
    <message>
        <source>节点编辑(&amp;E)</source>
        <translation>&amp;Edit Nodes</translation>
    </message>
    <message>
        <source>节点编辑</source>
        <translation>Edit nodes</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>视图</source>
        <translation>View</translation>
    </message>
    <message>
        <source>雕刻对象(&amp;E)</source>
        <translation>&amp;Engraving Objects</translation>
    </message>
    <message>
        <source>雕刻对象</source>
        <translation>Engraving objects</translation>
    </message>
    <message>
        <source>屏蔽对象(&amp;H)</source>
        <translation>S&amp;hielded Objects</translation>
    </message>
    <message>
        <source>屏蔽对象</source>
        <translation>Shielded objects</translation>
    </message>
    <message>
        <source>台面全景(&amp;F)</source>
        <translation>Whole &amp;Table</translation>
    </message>
    <message>
        <source>台面全景</source>
        <translation>Whole table</translation>
    </message>
    <message>
        <source>图形全景(&amp;P)</source>
        <translation>Whole &amp;Drawing</translation>
    </message>
    <message>
        <source>图形全景</source>
        <translation>Whole drawing</translation>
    </message>
    <message>
        <source>场景平移(&amp;M)</source>
        <translation>&amp;Pan</translation>
    </message>
    <message>
        <source>场景平移</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>放大(&amp;I)</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小(&amp;O)</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>选取方式(&amp;S)</source>
        <translation>&amp;Selection Mode</translation>
    </message>
    <message>
        <source>选取方式</source>
        <translation>Selection mode</translation>
    </message>
    <message>
        <source>多选(&amp;M)</source>
        <translation>&amp;Multiple</translation>
    </message>
    <message>
        <source>多选</source>
        <translation>Multiple</translation>
    </message>
    <message>
        <source>单选(&amp;S)</source>
        <translation>&amp;Single</translation>
    </message>
    <message>
        <source>单选</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>删选(&amp;D)</source>
        <translation>&amp;Deselect</translation>
    </message>
    <message>
        <source>删选</source>
        <translation>Deselect</translation>
    </message>
    <message>
        <source>选雕刻(&amp;E)</source>
        <translation>&amp;Engraving</translation>
    </message>
    <message>
        <source>选雕刻</source>
        <translation>Engraving</translation>
    </message>
    <message>
        <source>选切割(&amp;C)</source>
        <translation>&amp;Cutting</translation>
    </message>
    <message>
        <source>选切割</source>
        <translation>Cutting</translation>
    </message>
    <message>
        <source>选屏蔽(&amp;H)</source>
        <translation>S&amp;hielded</translation>
    </message>
    <message>
        <source>选屏蔽</source>
        <translation>Shielded</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>切割参数(&amp;C)...</source>
        <translation>&amp;Cutting Parameters...</translation>
    </message>
    <message>
        <source>切割参数</source>
        <translation>Cutting parameters</translation>
    </message>
    <message>
        <source>雕刻参数(&amp;E)...</source>
        <translation>&amp;Engraving Parameters...</translation>
    </message>
    <message>
        <source>雕刻参数</source>
        <translation>Engraving parameters</translation>
    </message>
    <message>
        <source>综合参数(&amp;I)...</source>
        <translation>&amp;General Parameters...</translation>
    </message>
    <message>
        <source>综合参数</source>
        <translation>General parameters</translation>
    </message>
    <message>
        <source>系统参数(&amp;R)...</source>
        <translation>Syste&amp;m Parameters...</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System parameters</translation>
    </message>
    <message>
        <source>设备参数(&amp;D)...</source>
        <translation>&amp;Device Parameters...</translation>
    </message>
    <message>
        <source>设备参数</source>
        <translation>Device parameters</translation>
    </message>
    <message>
        <source>出厂参数设置(&amp;O)...</source>
        <translation>Fact&amp;ory Setup...</translation>
    </message>
    <message>
        <source>出厂参数设置</source>
        <translation>Factory setup</translation>
    </message>
    <message>
        <source>出厂参数恢复(&amp;T)</source>
        <translation>Restore Factory Se&amp;ttings</translation>
    </message>
    <message>
        <source>出厂参数恢复</source>
        <translation>Restore factory settings</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文(&amp;C)</source>
        <translation>&amp;Chinese</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文(&amp;E)</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>绘图(&amp;D)</source>
        <translation>&amp;Draw</translation>
    </message>
    <message>
        <source>绘图</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>线段(&amp;L)</source>
        <translation>&amp;Line</translation>
    </message>
    <message>
        <source>距形(&amp;P)</source>
        <translation>Rectangle (&amp;P)</translation>
    </message>
    <message>
        <source>圆弧(&amp;A)</source>
        <translation>&amp;Arc</translation>
    </message>
    <message>
        <source>整圆(&amp;R)</source>
        <translation>Ci&amp;rcle</translation>
    </message>
    <message>
        <source>椭圆(&amp;E)</source>
        <translation>&amp;Ellipse</translation>
    </message>
    <message>
        <source>当前绘制图层(&amp;T)</source>
        <translation>Drawing Layer (&amp;T)</translation>
    </message>
    <message>
        <source>当前绘制图层</source>
        <translation>Drawing layer</translation>
    </message>
    <message>
        <source>图层0(&amp;0)</source>
        <translation>Layer &amp;0</translation>
    </message>
    <message>
        <source>图层</source>
        <translation>Layer </translation>
    </message>
    <message>
        <source>图层1(&amp;1)</source>
        <translation>Layer &amp;1</translation>
    </message>
    <message>
        <source>图层2(&amp;2)</source>
        <translation>Layer &amp;2</translation>
    </message>
    <message>
        <source>图层3(&amp;3)</source>
        <translation>Layer &amp;3</translation>
    </message>
    <message>
        <source>图层4(&amp;4)</source>
        <translation>Layer &amp;4</translation>
    </message>
    <message>
        <source>图层5(&amp;5)</source>
        <translation>Layer &amp;5</translation>
    </message>
    <message>
        <source>图层6(&amp;6)</source>
        <translation>Layer &amp;6</translation>
    </message>
    <message>
        <source>图层7(&amp;7)</source>
        <translation>Layer &amp;7</translation>
    </message>
    <message>
        <source>操作(&amp;O)</source>
        <translation>&amp;Operation</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>生成雕刻对象(&amp;B)</source>
        <translation>Create Engraving O&amp;bject</translation>
    </message>
    <message>
        <source>生成雕刻对象</source>
        <translation>Create engraving object</translation>
    </message>
    <message>
        <source>雕刻层0(&amp;0)</source>
        <translation>Engraving Layer &amp;0</translation>
    </message>
    <message>
        <source>雕刻层</source>
        <translation>Engraving layer </translation>
    </message>
    <message>
        <source>雕刻层1(&amp;1)</source>
        <translation>Engraving Layer &amp;1</translation>
    </message>
    <message>
        <source>雕刻层2(&amp;2)</source>
        <translation>Engraving Layer &amp;2</translation>
    </message>
    <message>
        <source>删除雕刻对象(&amp;Q)</source>
        <translation>Delete Engraving Object (&amp;Q)</translation>
    </message>
    <message>
        <source>删除雕刻对象</source>
        <translation>Delete engraving object</translation>
    </message>
    <message>
        <source>雕刻层选择(&amp;E)</source>
        <translation>&amp;Engraving Layer</translation>
    </message>
    <message>
        <source>雕刻层选择</source>
        <translation>Engraving layer</translation>
    </message>
    <message>
        <source>切割层选择(&amp;C)</source>
        <translation>&amp;Cutting Layer</translation>
    </message>
    <message>
        <source>切割层选择</source>
        <translation>Cutting layer</translation>
    </message>
    <message>
        <source>切割层0(&amp;0)</source>
        <translation>Cutting Layer &amp;0</translation>
    </message>
    <message>
        <source>切割层</source>
        <translation>Cutting layer </translation>
    </message>
    <message>
        <source>切割层1(&amp;1)</source>
        <translation>Cutting Layer &amp;1</translation>
    </message>
    <message>
        <source>切割层2(&amp;2)</source>
        <translation>Cutting Layer &amp;2</translation>
    </message>
    <message>
        <source>切割层3(&amp;3)</source>
        <translation>Cutting Layer &amp;3</translation>
    </message>
    <message>
        <source>切割层4(&amp;4)</source>
        <translation>Cutting Layer &amp;4</translation>
    </message>
    <message>
        <source>切割层5(&amp;5)</source>
        <translation>Cutting Layer &amp;5</translation>
    </message>
    <message>
        <source>切割层6(&amp;6)</source>
        <translation>Cutting Layer &amp;6</translation>
    </message>
    <message>
        <source>切割层7(&amp;7)</source>
        <translation>Cutting Layer &amp;7</translation>
    </message>
    <message>
        <source>屏蔽层(&amp;S)</source>
        <translation>&amp;Shield</translation>
    </message>
    <message>
        <source>屏蔽层</source>
        <translation>Shield</translation>
    </message>
    <message>
        <source>撤销屏蔽(&amp;U)</source>
        <translation>&amp;Unshield</translation>
    </message>
    <message>
        <source>撤销屏蔽</source>
        <translation>Unshield</translation>
    </message>
    <message>
        <source>群组(&amp;G)</source>
        <translation>&amp;Group</translation>
    </message>
    <message>
        <source>群组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>自动排序(&amp;A)...</source>
        <translation>&amp;Automatic Order...</translation>
    </message>
    <message>
        <source>自动排序</source>
        <translation>Automatic order</translation>
    </message>
    <message>
        <source>手动排序(&amp;M)</source>
        <translation>&amp;Manual Order</translation>
    </message>
    <message>
        <source>手动排序</source>
        <translation>Manual order</translation>
    </message>
    <message>
        <source>置于顶点(&amp;T)</source>
        <translation>To &amp;Top</translation>
    </message>
    <message>
        <source>置于顶点</source>
        <translation>To top</translation>
    </message>
    <message>
        <source>置于底部(&amp;B)</source>
        <translation>To &amp;Bottom</translation>
    </message>
    <message>
        <source>置于底部</source>
        <translation>To bottom</translation>
    </message>
    <message>
        <source>上移(&amp;F)</source>
        <translation>Move Up (&amp;F)</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移(&amp;N)</source>
        <translation>Move Down (&amp;N)</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>切换方向(&amp;O)</source>
        <translation>Reverse Directi&amp;on</translation>
    </message>
    <message>
        <source>切换方向</source>
        <translation>Reverse direction</translation>
    </message>
    <message>
        <source>移动起点(&amp;J)</source>
        <translation>Move Start Point (&amp;J)</translation>
    </message>
    <message>
        <source>移动起点</source>
        <translation>Move start point</translation>
    </message>
    <message>
        <source>端点连接(&amp;P)</source>
        <translation>Join End &amp;Points</translation>
    </message>
    <message>
        <source>端点连接</source>
        <translation>Join end points</translation>
    </message>
    <message>
        <source>开始(&amp;R)</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>加载数据(&amp;L)</source>
        <translation>&amp;Load Data</translation>
    </message>
    <message>
        <source>加载数据</source>
        <translation>Load data</translation>
    </message>
    <message>
        <source>预览(&amp;V)</source>
        <translation>Pre&amp;view</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>设备数据处理(&amp;D)</source>
        <translation>&amp;Device Files</translation>
    </message>
    <message>
        <source>设备数据处理</source>
        <translation>Device files</translation>
    </message>
    <message>
        <source>导出数据(&amp;G)</source>
        <translation>Download Job (&amp;G)</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Download job</translation>
    </message>
    <message>
        <source>刷新(&amp;E)</source>
        <translation>R&amp;efresh</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>修改(&amp;R)</source>
        <translation>&amp;Rename</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>格式化(&amp;F)</source>
        <translation>&amp;Format</translation>
    </message>
    <message>
        <source>格式化</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>多段线圆滑(&amp;H)</source>
        <translation>Smoot&amp;h Polylines</translation>
    </message>
    <message>
        <source>多段线圆滑</source>
        <translation>Smooth polylines</translation>
    </message>
    <message>
        <source>切痕补偿</source>
        <translation>Kerf compensation</translation>
    </message>
    <message>
        <source>插入引线</source>
        <translation>Lead-in</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>撤消有选定</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>选取模式</source>
        <translation>Selection mode</translation>
    </message>
    <message>
        <source>场景放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>场景缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>设备工作区域</source>
        <translation>Work area</translation>
    </message>
    <message>
        <source>创建雕刻</source>
        <translation>Create engraving</translation>
    </message>
    <message>
        <source>删除雕刻</source>
        <translation>Delete engraving</translation>
    </message>
    <message>
        <source>雕刻层切换</source>
        <translation>Engraving layer</translation>
    </message>
    <message>
        <source>切割层切换</source>
        <translation>Cutting layer</translation>
    </message>
    <message>
        <source>排列切割顺序</source>
        <translation>Sort cutting order</translation>
    </message>
    <message>
        <source>数据输出</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>开始运行</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>暂停运行</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止运行</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>椭圆弧</source>
        <translation>Elliptical arc</translation>
    </message>
    <message>
        <source>行数：</source>
        <translation>Rows: </translation>
    </message>
    <message>
        <source>行间距：</source>
        <translation>Row spacing: </translation>
    </message>
    <message>
        <source>列数：</source>
        <translation>Columns: </translation>
    </message>
    <message>
        <source>列间距：</source>
        <translation>Column spacing: </translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Middle</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>基点X(mm)：</source>
        <translation>Base point X (mm): </translation>
    </message>
    <message>
        <source>基点Y(mm)：</source>
        <translation>Base point Y (mm): </translation>
    </message>
    <message>
        <source>宽(mm)：</source>
        <translation>Width (mm): </translation>
    </message>
    <message>
        <source>宽</source>
        <translation>Width </translation>
    </message>
    <message>
        <source>高(mm)：</source>
        <translation>Height (mm): </translation>
    </message>
    <message>
        <source>高</source>
        <translation>Height </translation>
    </message>
    <message>
        <source>按比例缩放</source>
        <translation>Keep proportions</translation>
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
        <source>此值必须为介于1到32767之间的有效数字</source>
        <translation>The value must be a number from 1 to 32767</translation>
    </message>
    <message>
        <source>请输入有效数字</source>
        <translation>Enter a valid number</translation>
    </message>
    <message>
        <source>请输入大于 0 的有效数字</source>
        <translation>Enter a number greater than 0</translation>
    </message>
    <message>
        <source>请输入大于</source>
        <translation>Enter a number greater than</translation>
    </message>
    <message>
        <source>位图属性</source>
        <translation>Bitmap Properties</translation>
    </message>
    <message>
        <source>外宽切割</source>
        <translation>Cut outline</translation>
    </message>
    <message>
        <source>阴雕</source>
        <translation>Engrave the dark parts</translation>
    </message>
    <message>
        <source>阳雕</source>
        <translation>Engrave the light parts</translation>
    </message>
    <message>
        <source>雕刻层%1</source>
        <translation>Engraving layer %1</translation>
    </message>
    <message>
        <source>雕刻层：</source>
        <translation>Engraving layer: </translation>
    </message>
    <message>
        <source>切割层%1</source>
        <translation>Cutting layer %1</translation>
    </message>
    <message>
        <source>切割层：</source>
        <translation>Cutting layer: </translation>
    </message>
    <message>
        <source>阈值 (50%)</source>
        <translation>Threshold (50%)</translation>
    </message>
    <message>
        <source>阈值</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>误差扩散 Floyd–Steinberg</source>
        <translation>Error diffusion Floyd–Steinberg</translation>
    </message>
    <message>
        <source>误差扩散</source>
        <translation>Error diffusion</translation>
    </message>
    <message>
        <source>–</source>
        <translation>–</translation>
    </message>
    <message>
        <source>误差扩散 Jarvis–Judice–Ninke</source>
        <translation>Error diffusion Jarvis–Judice–Ninke</translation>
    </message>
    <message>
        <source>有序抖动 Bayer 8×8</source>
        <translation>Ordered dither Bayer 8×8</translation>
    </message>
    <message>
        <source>有序抖动</source>
        <translation>Ordered dither</translation>
    </message>
    <message>
        <source>×</source>
        <translation>×</translation>
    </message>
    <message>
        <source>灰度图像转换为雕刻网点的方式（不保存到图形文件）</source>
        <translation>How grey levels become engraved dots (not saved in the drawing file)</translation>
    </message>
    <message>
        <source>网点方式：</source>
        <translation>Dithering: </translation>
    </message>
    <message>
        <source>图像大小</source>
        <translation>Picture size</translation>
    </message>
    <message>
        <source>按比例调整</source>
        <translation>Keep proportions</translation>
    </message>
    <message>
        <source>左下角坐标</source>
        <translation>Bottom-left corner</translation>
    </message>
    <message>
        <source>X(mm)：</source>
        <translation>X (mm): </translation>
    </message>
    <message>
        <source>Y(mm)：</source>
        <translation>Y (mm): </translation>
    </message>
    <message>
        <source>设备正忙，请稍候再试</source>
        <translation>The device is busy; please try again shortly</translation>
    </message>
    <message>
        <source>设备回原点</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>走边框</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>出光</source>
        <translation>Fire laser</translation>
    </message>
    <message>
        <source>左移</source>
        <translation>Move left</translation>
    </message>
    <message>
        <source>右移</source>
        <translation>Move right</translation>
    </message>
    <message>
        <source>点动</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>连动与点动转换</source>
        <translation>Switch between continuous moves and jog steps</translation>
    </message>
    <message>
        <source>手动操作参数</source>
        <translation>Manual control parameters</translation>
    </message>
    <message>
        <source>自动模式</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>手动模式</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>控光模式：</source>
        <translation>Laser control: </translation>
    </message>
    <message>
        <source>读取当前坐标</source>
        <translation>Read current position</translation>
    </message>
    <message>
        <source>复位坐标X</source>
        <translation>Home position X</translation>
    </message>
    <message>
        <source>复位坐标Y</source>
        <translation>Home position Y</translation>
    </message>
    <message>
        <source>通信设置</source>
        <translation>Communication Settings</translation>
    </message>
    <message>
        <source>接收缓冲时间(ms)：</source>
        <translation>Receive buffer time (ms): </translation>
    </message>
    <message>
        <source>接收缓冲时间</source>
        <translation>Receive buffer time </translation>
    </message>
    <message>
        <source>发送缓冲时间(ms)：</source>
        <translation>Send buffer time (ms): </translation>
    </message>
    <message>
        <source>发送缓冲时间</source>
        <translation>Send buffer time </translation>
    </message>
    <message>
        <source>可用端口号COM：</source>
        <translation>Available port COM: </translation>
    </message>
    <message>
        <source>可用端口号</source>
        <translation>Available port </translation>
    </message>
    <message>
        <source>在线设备(编号)：</source>
        <translation>Device on line (number): </translation>
    </message>
    <message>
        <source>在线设备</source>
        <translation>Device on line </translation>
    </message>
    <message>
        <source>编号</source>
        <translation>number</translation>
    </message>
    <message>
        <source>此值必须为介于0到1000之间的有效数字</source>
        <translation>The value must be a number from 0 to 1000</translation>
    </message>
    <message>
        <source>正在搜索设备，请稍候再试</source>
        <translation>Searching for devices; please try again shortly</translation>
    </message>
    <message>
        <source>设备文件夹</source>
        <translation>Device folder</translation>
    </message>
    <message>
        <source>文件属性</source>
        <translation>File Properties</translation>
    </message>
    <message>
        <source>当前文件：</source>
        <translation>Current file: </translation>
    </message>
    <message>
        <source>加工时间：</source>
        <translation>Run time: </translation>
    </message>
    <message>
        <source>重复次数：</source>
        <translation>Repeat count: </translation>
    </message>
    <message>
        <source>行  数：</source>
        <translation>Rows: </translation>
    </message>
    <message>
        <source>行</source>
        <translation>Row</translation>
    </message>
    <message>
        <source>数：</source>
        <translation>s: </translation>
    </message>
    <message>
        <source>行间隔：</source>
        <translation>Row spacing: </translation>
    </message>
    <message>
        <source>列  数：</source>
        <translation>Columns: </translation>
    </message>
    <message>
        <source>列</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>列间隔：</source>
        <translation>Column spacing: </translation>
    </message>
    <message>
        <source>文件大小：</source>
        <translation>File size: </translation>
    </message>
    <message>
        <source>出错，错误号</source>
        <translation>Error, code</translation>
    </message>
    <message>
        <source>无法重命名</source>
        <translation>Cannot rename</translation>
    </message>
    <message>
        <source>;指定的文件与现有文件重名。请指定另一文件名。</source>
        <translation>; a file of that name exists already. Please give another name.</translation>
    </message>
    <message>
        <source>指定的文件与现有文件重名。请指定另一文件名。</source>
        <translation>A file of that name exists already. Please give another name.</translation>
    </message>
    <message>
        <source>全部内容：%1个图形单元

最小矩形：%2W*%3H</source>
        <translation>Contents: %1 shapes

Bounding box: %2W*%3H</translation>
    </message>
    <message>
        <source>设备状态</source>
        <translation>Device status</translation>
    </message>
    <message>
        <source>设备控制</source>
        <translation>Device control</translation>
    </message>
    <message>
        <source>移动速度：</source>
        <translation>Move speed: </translation>
    </message>
    <message>
        <source>提取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>提取当前设备中所保存的参数</source>
        <translation>Read the parameters stored in the device</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>将当前所有参数提交给设备</source>
        <translation>Send all these parameters to the device</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>放弃所有改动过而未提交的参数,恢复到原来的数值</source>
        <translation>Discard every change not yet sent and restore the previous values</translation>
    </message>
    <message>
        <source>放弃所有改动过而未提交的参数</source>
        <translation>Discard every change not yet sent</translation>
    </message>
    <message>
        <source>恢复到原来的数值</source>
        <translation>restore the previous values</translation>
    </message>
    <message>
        <source>此值必须为有效数字</source>
        <translation>The value must be a valid number</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log In</translation>
    </message>
    <message>
        <source>登录口令：</source>
        <translation>Password: </translation>
    </message>
    <message>
        <source>口令无效，请重试！</source>
        <translation>Wrong password, please try again!</translation>
    </message>
    <message>
        <source>出厂参数</source>
        <translation>Factory Parameters</translation>
    </message>
    <message>
        <source>通讯参数</source>
        <translation>Communication parameters</translation>
    </message>
    <message>
        <source>所有参数都设置好了吗？</source>
        <translation>Are all parameters set?</translation>
    </message>
    <message>
        <source>注意：必须保证设备连接正常，设备处于就绪状态。设置好所有参数，参数设置确认打上勾，才能保存所有参数。</source>
        <translation>Note: the device must be connected and ready. Set every parameter and tick the confirmation before saving them.</translation>
    </message>
    <message>
        <source>停止读取文件，保留当前图形</source>
        <translation>Stop reading the file and keep the current drawing</translation>
    </message>
    <message>
        <source>是否保存对当前图形的修改？</source>
        <translation>Save the changes to the current drawing?</translation>
    </message>
    <message>
        <source>闭合图形切割终点越过起点的长度</source>
        <translation>How far a closed shape&apos;s cut goes past its start point</translation>
    </message>
    <message>
        <source>打开图形时，相距小于此值的节点合并</source>
        <translation>When a drawing is opened, nodes closer than this are merged</translation>
    </message>
    <message>
        <source>折线夹角大于此角度时才做圆滑</source>
        <translation>Only corners wider than this angle are smoothed</translation>
    </message>
    <message>
        <source>圆滑后的曲线偏离原折线的最大距离</source>
        <translation>The most the smoothed curve may leave the original polyline</translation>
    </message>
    <message>
        <source>切割闭合补偿(mm)：</source>
        <translation>Closing overlap (mm): </translation>
    </message>
    <message>
        <source>切割闭合补偿</source>
        <translation>Closing overlap </translation>
    </message>
    <message>
        <source>节点最小间距(mm)：</source>
        <translation>Minimum node spacing (mm): </translation>
    </message>
    <message>
        <source>节点最小间距</source>
        <translation>Minimum node spacing </translation>
    </message>
    <message>
        <source>圆滑最小角度(度)：</source>
        <translation>Smoothing minimum angle (°): </translation>
    </message>
    <message>
        <source>圆滑最小角度</source>
        <translation>Smoothing minimum angle </translation>
    </message>
    <message>
        <source>圆滑最大公差(mm)：</source>
        <translation>Smoothing tolerance (mm): </translation>
    </message>
    <message>
        <source>圆滑最大公差</source>
        <translation>Smoothing tolerance </translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>DST打开自动圆滑：</source>
        <translation>Smooth DST files when opened: </translation>
    </message>
    <message>
        <source>打开自动圆滑：</source>
        <translation> files when opened: </translation>
    </message>
    <message>
        <source>源作图顺序</source>
        <translation>Drawing order</translation>
    </message>
    <message>
        <source>由上到下</source>
        <translation>Top to bottom</translation>
    </message>
    <message>
        <source>由左到右</source>
        <translation>Left to right</translation>
    </message>
    <message>
        <source>最短空程</source>
        <translation>Shortest travel</translation>
    </message>
    <message>
        <source>图形打开排序方案：</source>
        <translation>Order when opening: </translation>
    </message>
    <message>
        <source>此值必须为大于90小于180的有效数字</source>
        <translation>The value must be a number greater than 90 and less than 180</translation>
    </message>
    <message>
        <source>小于</source>
        <translation> and less than </translation>
    </message>
    <message>
        <source>此值不得小于0</source>
        <translation>The value must not be less than 0</translation>
    </message>
    <message>
        <source>此值不得小于</source>
        <translation>The value must not be less than </translation>
    </message>
    <message>
        <source>导入报告</source>
        <translation>Import Report</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>打开DXF时包括关闭或冻结的图层</source>
        <translation>Include layers that are off or frozen when opening DXF</translation>
    </message>
    <message>
        <source>时包括关闭或冻结的图层</source>
        <translation> opening: include layers that are off or frozen</translation>
    </message>
    <message>
        <source>关闭或冻结的图层（如辅助线图层）默认不导入；选中后下次打开时一并导入</source>
        <translation>Layers that are off or frozen (such as construction layers) are skipped by default; tick to include them from the next open</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>已读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>预计加工时间：%1（空程 %2，暂停 %3 次）</source>
        <translation>Estimated run time: %1 (travel %2, %3 pauses)</translation>
    </message>
    <message>
        <source>预计加工时间：</source>
        <translation>Estimated run time: </translation>
    </message>
    <message>
        <source>（空程</source>
        <translation> (travel</translation>
    </message>
    <message>
        <source>，暂停</source>
        <translation>, pauses:</translation>
    </message>
    <message>
        <source>次）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>空程</source>
        <translation>Travel</translation>
    </message>
    <message>
        <source>层选定按钮</source>
        <translation>Layer buttons</translation>
    </message>
    <message>
        <source>点击&quot;层选定按钮&quot;时按住Ctrl可实现多层并选</source>
        <translation>Hold Ctrl while clicking the layer buttons to select several layers</translation>
    </message>
    <message>
        <source>点击</source>
        <translation>Click </translation>
    </message>
    <message>
        <source>时按住</source>
        <translation> while holding </translation>
    </message>
    <message>
        <source>可实现多层并选</source>
        <translation> to select several layers</translation>
    </message>
    <message>
        <source>层详细参数</source>
        <translation>Layer parameters</translation>
    </message>
    <message>
        <source>指定选定对象的新图层</source>
        <translation>Move the selected objects to this layer</translation>
    </message>
    <message>
        <source>图层颜色</source>
        <translation>Layer colour</translation>
    </message>
    <message>
        <source>提交的参数只用于当前图形，打开DXF、PLT或DST文件时会重新读取图层文件；要长期保留，请在参数设置对话框中点击&quot;设为默认值&quot;。</source>
        <translation>Applied values hold for the current drawing only: opening a DXF, PLT or DST file reads the layer file again. To keep them, click &quot;Set as default&quot; in the parameter dialog.</translation>
    </message>
    <message>
        <source>提交的参数只用于当前图形，打开</source>
        <translation>Applied values hold for the current drawing only: opening </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>文件时会重新读取图层文件；要长期保留，请在参数设置对话框中点击</source>
        <translation> files reads the layer file again. To keep them, click in the parameter dialog </translation>
    </message>
    <message>
        <source>设为默认值</source>
        <translation>Set as default</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>选中颜色</source>
        <translation>Selection colour</translation>
    </message>
    <message>
        <source>单击选择图层颜色</source>
        <translation>Click to choose the layer colour</translation>
    </message>
    <message>
        <source>初 速 度(mm/s)：</source>
        <translation>Start speed (mm/s): </translation>
    </message>
    <message>
        <source>加 速 度(mm/s^2)：</source>
        <translation>Acceleration (mm/s^2): </translation>
    </message>
    <message>
        <source>最高速度(mm/s)：</source>
        <translation>Maximum speed (mm/s): </translation>
    </message>
    <message>
        <source>激光功率1：</source>
        <translation>Laser power 1: </translation>
    </message>
    <message>
        <source>激光功率2：</source>
        <translation>Laser power 2: </translation>
    </message>
    <message>
        <source>出光提前：</source>
        <translation>Laser-on lead: </translation>
    </message>
    <message>
        <source>关光延时：</source>
        <translation>Laser-off delay: </translation>
    </message>
    <message>
        <source>输出模式：</source>
        <translation>Output mode: </translation>
    </message>
    <message>
        <source>雕刻密度：</source>
        <translation>Engraving pitch: </translation>
    </message>
    <message>
        <source>雕刻方式：</source>
        <translation>Engraving mode: </translation>
    </message>
    <message>
        <source>空程速度</source>
        <translation>Travel speed</translation>
    </message>
    <message>
        <source>读取默认值</source>
        <translation>Load defaults</translation>
    </message>
    <message>
        <source>顶端</source>
        <translation>To top</translation>
    </message>
    <message>
        <source>底端</source>
        <translation>To bottom</translation>
    </message>
    <message>
        <source>重新排序</source>
        <translation>Sort again</translation>
    </message>
    <message>
        <source>关于 lasmira</source>
        <translation>About lasmira</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;lasmira&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;激光切割与雕刻机的 CAM 与设备控制程序。&lt;/p&gt;&lt;p&gt;许可证：GPL-3.0-or-later&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;lasmira&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;CAM and machine control for laser cutting and engraving machines.&lt;/p&gt;&lt;p&gt;Licence: GPL-3.0-or-later&lt;/p&gt;</translation>
    </message>
    <message>
        <source>激光切割与雕刻机的</source>
        <translation>Laser cutting and engraving </translation>
    </message>
    <message>
        <source>与设备控制程序。</source>
        <translation> and machine control.</translation>
    </message>
    <message>
        <source>许可证：</source>
        <translation>Licence: </translation>
    </message>
    <message>
        <source>宋体</source>
        <translation>SimSun</translation>
    </message>
    <message>
        <source>顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>已存在。请指定另一文件名。</source>
        <translation> exists already. Please give another name.</translation>
    </message>
    <message>
        <source>闭合补偿：</source>
        <translation>Closing overlap: </translation>
    </message>
    <message>
        <source>通讯失败，未知错误。请重试</source>
        <translation>Communication failed with an unknown error. Please try again</translation>
    </message>
    <message>
        <source>文件数已超出额定范围(最多240个)！如果要进入格式化请单击“确定”，如果要自行删除过时文件请单击“取消”</source>
        <translation>Too many files (at most 240)! Click &quot;OK&quot; to format the memory, or &quot;Cancel&quot; to delete old files yourself</translation>
    </message>
    <message>
        <source>！如果要进入格式化请单击“确定”，如果要自行删除过时文件请单击“取消”</source>
        <translation>! Click &quot;OK&quot; to format the memory, or &quot;Cancel&quot; to delete old files yourself</translation>
    </message>
    <message>
        <source>通讯失败！请检查通讯线是否正确连接</source>
        <translation>Communication failed! Check that the cable is connected properly</translation>
    </message>
    <message>
        <source>数据输出方案</source>
        <translation>Output Scheme</translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File name: </translation>
    </message>
    <message>
        <source>仅输出选择图形</source>
        <translation>Selected shapes only</translation>
    </message>
    <message>
        <source>起点选择</source>
        <translation>Start point</translation>
    </message>
    <message>
        <source>全图左上角</source>
        <translation>Top left of the drawing</translation>
    </message>
    <message>
        <source>选中图左上角</source>
        <translation>Top left of the selection</translation>
    </message>
    <message>
        <source>是否输出：</source>
        <translation>Output: </translation>
    </message>
    <message>
        <source>是否暂停：</source>
        <translation>Pause: </translation>
    </message>
    <message>
        <source>======层输出参数=====</source>
        <translation>====== Layer output ======</translation>
    </message>
    <message>
        <source>层输出参数</source>
        <translation>Layer output</translation>
    </message>
    <message>
        <source>综合层(空程)</source>
        <translation>General layer (travel)</translation>
    </message>
    <message>
        <source>综合层</source>
        <translation>General layer</translation>
    </message>
    <message>
        <source>图  层</source>
        <translation>Layer</translation>
    </message>
    <message>
        <source>图</source>
        <translation>Lay</translation>
    </message>
    <message>
        <source>层</source>
        <translation>er</translation>
    </message>
    <message>
        <source>下载后读回校验</source>
        <translation>Read back and check after download</translation>
    </message>
    <message>
        <source>请设置好参数后点击“确定”</source>
        <translation>Set the parameters, then click &quot;OK&quot;</translation>
    </message>
    <message>
        <source>未选择任何图形，请选择需要输出的图形后再指定此选项</source>
        <translation>Nothing is selected; select the shapes to output before choosing this option</translation>
    </message>
    <message>
        <source>预计加工时间：%1</source>
        <translation>Estimated run time: %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>指定的文件名</source>
        <translation>The file name</translation>
    </message>
    <message>
        <source>正在处理数据……………</source>
        <translation>Processing data...</translation>
    </message>
    <message>
        <source>确定要恢复出厂参数值吗？</source>
        <translation>Restore the factory parameter values?</translation>
    </message>
    <message>
        <source>出厂参数恢复失败。</source>
        <translation>Restoring the factory parameters failed.</translation>
    </message>
    <message>
        <source>出厂参数已经恢复，请重新启动软件。</source>
        <translation>The factory parameters are restored; please restart the program.</translation>
    </message>
    <message>
        <source>出厂参数设置完成。</source>
        <translation>Factory setup finished.</translation>
    </message>
    <message>
        <source>出厂参数设置失败。</source>
        <translation>Factory setup failed.</translation>
    </message>
    <message>
        <source>排序方案</source>
        <translation>Sort Scheme</translation>
    </message>
    <message>
        <source>开始排序</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>分层结构</source>
        <translation>By layer</translation>
    </message>
    <message>
        <source>复合结构</source>
        <translation>Combined</translation>
    </message>
    <message>
        <source>排序方案：</source>
        <translation>Scheme: </translation>
    </message>
    <message>
        <source>转距：</source>
        <translation>Travel per turn: </translation>
    </message>
    <message>
        <source>X轴细分步：</source>
        <translation>X steps per turn: </translation>
    </message>
    <message>
        <source>轴细分步：</source>
        <translation> steps per turn: </translation>
    </message>
    <message>
        <source>Y轴细分步：</source>
        <translation>Y steps per turn: </translation>
    </message>
    <message>
        <source>台面宽度(mm)：</source>
        <translation>Table width (mm): </translation>
    </message>
    <message>
        <source>台面高度(mm)：</source>
        <translation>Table height (mm): </translation>
    </message>
    <message>
        <source>X轴间隙(mm)：</source>
        <translation>X backlash (mm): </translation>
    </message>
    <message>
        <source>Y轴间隙(mm)：</source>
        <translation>Y backlash (mm): </translation>
    </message>
    <message>
        <source>X轴补偿范围：</source>
        <translation>X compensation range: </translation>
    </message>
    <message>
        <source>轴补偿范围：</source>
        <translation> compensation range: </translation>
    </message>
    <message>
        <source>Y轴补偿范围：</source>
        <translation>Y compensation range: </translation>
    </message>
    <message>
        <source>X轴反向偏移：</source>
        <translation>X reverse offset: </translation>
    </message>
    <message>
        <source>轴反向偏移：</source>
        <translation> reverse offset: </translation>
    </message>
    <message>
        <source>Y轴反向偏移：</source>
        <translation>Y reverse offset: </translation>
    </message>
    <message>
        <source>雕刻缓冲(mm)：</source>
        <translation>Engraving margin (mm): </translation>
    </message>
    <message>
        <source>未命名</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>作业尺寸 </source>
        <translation>Job size </translation>
    </message>
    <message>
        <source>作业尺寸</source>
        <translation>Job size</translation>
    </message>
    <message>
        <source> mm 大于台面 </source>
        <translation> mm is larger than the table </translation>
    </message>
    <message>
        <source>大于台面</source>
        <translation>is larger than the table</translation>
    </message>
    <message>
        <source> mm，确实要继续下载吗？</source>
        <translation> mm. Download it anyway?</translation>
    </message>
    <message>
        <source>，确实要继续下载吗？</source>
        <translation>. Download it anyway?</translation>
    </message>
    <message>
        <source>下载完成，校验无误</source>
        <translation>Download complete, verified without errors</translation>
    </message>
    <message>
        <source>下载完成</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>加工数据不完整，没有下载</source>
        <translation>The job data is incomplete; nothing was downloaded</translation>
    </message>
    <message>
        <source>请在绘图区单击，指定位图左下角的位置</source>
        <translation>Click in the drawing to place the picture&apos;s lower-left corner</translation>
    </message>
    <message>
        <source>图形单元</source>
        <translation>Shapes</translation>
    </message>
    <message>
        <source>雕刻</source>
        <translation>Engraving</translation>
    </message>
    <message>
        <source>切割</source>
        <translation>Cutting</translation>
    </message>
    <message>
        <source>混合</source>
        <translation>Mix</translation>
    </message>
    <message>
        <source>混合层</source>
        <translation>Mix layer</translation>
    </message>
    <message>
        <source>位图</source>
        <translation>Bitmap</translation>
    </message>
    <message>
        <source>多段线</source>
        <translation>Polyline</translation>
    </message>
    <message>
        <source>样条曲线</source>
        <translation>Spline</translation>
    </message>
    <message>
        <source>重命名文件是出错</source>
        <translation>Error renaming the file</translation>
    </message>
    <message>
        <source>全部支持的格式|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg;*.bmp;*.png;*.jpg;*.jpeg;*.gif|QXL/WXZ/DXF/PLT/DST/SVG 图形文件|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg|BMP/PNG/JPEG/GIF 图片|*.bmp;*.png;*.jpg;*.jpeg;*.gif|所有文件|*|</source>
        <translation>All supported formats|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg;*.bmp;*.png;*.jpg;*.jpeg;*.gif|QXL/WXZ/DXF/PLT/DST/SVG drawings|*.qxl;*.wxz;*.dxf;*.plt;*.dst;*.svg|BMP/PNG/JPEG/GIF pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files|*|</translation>
    </message>
    <message>
        <source>全部支持的格式</source>
        <translation>All supported formats</translation>
    </message>
    <message>
        <source>图形文件</source>
        <translation>drawings</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>pictures</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>QXL 图形文件|*.qxl|WXZ 图形文件|*.wxz|</source>
        <translation>QXL drawings|*.qxl|WXZ drawings|*.wxz|</translation>
    </message>
    <message>
        <source>PLT 图形文件|*.plt</source>
        <translation>PLT drawings|*.plt</translation>
    </message>
    <message>
        <source>添加网络设备…</source>
        <translation>Add network device…</translation>
    </message>
    <message>
        <source>添加网络设备</source>
        <translation>Add network device</translation>
    </message>
    <message>
        <source>主机名或IP地址：</source>
        <translation>Host name or IP address:</translation>
    </message>
    <message>
        <source>主机名或</source>
        <translation>Host name or</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>address:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>请输入主机名或IP地址，以及1到65535之间的端口号</source>
        <translation>Enter a host name or IP address and a port from 1 to 65535</translation>
    </message>
    <message>
        <source>请输入主机名或</source>
        <translation>Enter a host name or</translation>
    </message>
    <message>
        <source>地址，以及</source>
        <translation>address and</translation>
    </message>
    <message>
        <source>之间的端口号</source>
        <translation>port</translation>
    </message>
</context>
</TS>
