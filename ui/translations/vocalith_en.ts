<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AttributePanel</name>
    <message>
        <location filename="../layouts/attribute.ui" line="14"/>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="24"/>
        <source>语音类型：</source>
        <translation>Voice:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="33"/>
        <source>标准女声</source>
        <translation>Standard female</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="34"/>
        <source>标准男声</source>
        <translation>Standard male</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="35"/>
        <source>情感女声</source>
        <translation>Expressive female</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="36"/>
        <source>情感男声</source>
        <translation>Expressive male</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="40"/>
        <source>输出格式：</source>
        <translation>Audio format:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="49"/>
        <source>字幕文件：</source>
        <translation>Subtitles:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="53"/>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="59"/>
        <source>采样率：</source>
        <translation>Sample rate:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="63"/>
        <source>原声</source>
        <translation>The voice's own</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="70"/>
        <source>语音音速：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="73"/>
        <source>语音音量：</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="76"/>
        <source>语音音调：</source>
        <translation>Pitch:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="87"/>
        <source>初始化设置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="88"/>
        <source>试听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="103"/>
        <source>识别语种：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="104"/>
        <source>识别中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="105"/>
        <source>识别英文</source>
        <translation>English</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="107"/>
        <source>输出文档格式：</source>
        <translation>Save as:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="128"/>
        <source>语音模型…</source>
        <translation>Speech models…</translation>
    </message>
</context>
<context>
    <name>ListPage</name>
    <message>
        <location filename="../layouts/list.ui" line="14"/>
        <source>源文件（0）</source>
        <translation>Source files (0)</translation>
    </message>
    <message>
        <location filename="../layouts/list.ui" line="27"/>
        <source>文件名称</source>
        <translation>File name</translation>
    </message>
    <message>
        <location filename="../layouts/list.ui" line="28"/>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <location filename="../layouts/list.ui" line="29"/>
        <source>字数</source>
        <translation>Characters</translation>
    </message>
    <message>
        <location filename="../layouts/list.ui" line="30"/>
        <source>转换进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <location filename="../layouts/list.ui" line="31"/>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>LoadingDlg</name>
    <message>
        <location filename="../layouts/loading.ui" line="26"/>
        <source>请稍候，正在努力处理中...</source>
        <translation>Please wait, working on it...</translation>
    </message>
</context>
<context>
    <name>MainWnd</name>
    <message>
        <location filename="../layouts/main_wnd.ui" line="100"/>
        <source>文字转语音</source>
        <translation>Text to speech</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="111"/>
        <source>语音转文字</source>
        <translation>Speech to text</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="138"/>
        <location filename="../layouts/main_wnd.ui" line="215"/>
        <source>添加文件</source>
        <translation>Add files</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="139"/>
        <source>添加文件夹</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="140"/>
        <source>清空文本</source>
        <translation>Clear text</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="142"/>
        <source>输出目录：</source>
        <translation>Output folder:</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="143"/>
        <source>原文件夹</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="144"/>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="160"/>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="161"/>
        <source>停止转换</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="169"/>
        <source>功能设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="192"/>
        <source>语音转文字首页</source>
        <translation>Speech to text home</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="208"/>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add files, or drop files here</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="247"/>
        <source>官方网站</source>
        <translation>Website</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="248"/>
        <source>客服QQ</source>
        <translation>QQ support</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="249"/>
        <source>微信客服</source>
        <translation>WeChat support</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="253"/>
        <source>版本：v2.2.4</source>
        <translation>Version: v2.2.4</translation>
    </message>
</context>
<context>
    <name>ModelsDlg</name>
    <message>
        <location filename="../layouts/models.ui" line="6"/>
        <location filename="../layouts/models.ui" line="15"/>
        <source>语音模型</source>
        <translation>Speech models</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="32"/>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="33"/>
        <source>用途</source>
        <translation>Use</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="34"/>
        <source>语言</source>
        <translation>Languages</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="35"/>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="36"/>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="58"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="75"/>
        <source>下载完成的模型立即生效；转换进行中时，从下一次转换起生效。</source>
        <translation>A downloaded model is used at once; during a conversion, from the next one on.</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="89"/>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="95"/>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <location filename="../layouts/models.ui" line="102"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../qt_startup_steps.cpp" line="109"/>
        <source>崩溃报告</source>
        <translation>Crash report</translation>
    </message>
    <message>
        <location filename="../qt_startup_steps.cpp" line="193"/>
        <source>无法开始：</source>
        <translation>Vocalith cannot start:</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="27"/>
        <source>正在执行转换操作中！</source>
        <translation>A conversion is running!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="27"/>
        <source>请在转换完成后再执行此操作。</source>
        <translation>Please wait until the conversion has finished.</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="66"/>
        <source>音频文件</source>
        <translation>Audio files</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="67"/>
        <source>文本文件</source>
        <translation>Text files</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="124"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="127"/>
        <location filename="../tip_dlg.cpp" line="128"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="135"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../run_notice.cpp" line="12"/>
        <source>已停止：%1 个已转换，%2 个失败，%3 个未开始；进行中的文件没有写入</source>
        <translation>Stopped: %1 converted, %2 failed, %3 not started; the file in progress was not written</translation>
    </message>
    <message>
        <location filename="../run_notice.cpp" line="17"/>
        <source>已停止：%1 个已转换，%2 个失败，%3 个未开始</source>
        <translation>Stopped: %1 converted, %2 failed, %3 not started</translation>
    </message>
    <message>
        <location filename="../run_notice.cpp" line="18"/>
        <source>转换结束：%1 个已转换，%2 个失败</source>
        <translation>Finished: %1 converted, %2 failed</translation>
    </message>
    <message>
        <location filename="../run_notice.cpp" line="19"/>
        <source>转换完成：%1 个已转换</source>
        <translation>Done: %1 converted</translation>
    </message>
</context>
<context>
    <name>TextPage</name>
    <message>
        <location filename="../layouts/text.ui" line="23"/>
        <source>请在此输入文字...</source>
        <translation>Type your text here...</translation>
    </message>
    <message>
        <location filename="../layouts/text.ui" line="39"/>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add files, or drop files here</translation>
    </message>
</context>
<context>
    <name>TipDlg</name>
    <message>
        <location filename="../layouts/tip.ui" line="34"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../layouts/tip.ui" line="93"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../layouts/tip.ui" line="101"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>vlui::CMainDlg</name>
    <message>
        <location filename="../c_main_dlg.cpp" line="156"/>
        <source>云端服务无法使用，现用本机引擎：</source>
        <translation>The cloud service cannot be used; the local engine serves instead:</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="61"/>
        <source>Vocalith 文字语音转换</source>
        <translation>Vocalith text and speech converter</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="220"/>
        <source>语音引擎：本机</source>
        <translation>Engine: this computer</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="220"/>
        <source>语音引擎：云端服务</source>
        <translation>Engine: cloud service</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="228"/>
        <source>本机引擎只能识别英文</source>
        <translation>The local engine recognises English only</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="240"/>
        <source>请在此输入文字...</source>
        <translation>Type your text here...</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="241"/>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add files, or drop files here</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="276"/>
        <location filename="../c_main_dlg.cpp" line="292"/>
        <source>您选择了其他转换功能，是否清空当前列表？</source>
        <translation>You chose the other conversion. Clear the current list?</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="467"/>
        <source>暂时没有客服QQ账号。</source>
        <translation>There is no QQ support account yet.</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="467"/>
        <source>请通过官方网站或微信客服联系我们。</source>
        <translation>Please reach us through the website or WeChat support.</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="55"/>
        <location filename="../c_main_dlg.cpp" line="283"/>
        <location filename="../c_main_dlg.cpp" line="299"/>
        <location filename="../main_dlg_feedback.cpp" line="72"/>
        <location filename="../main_dlg_feedback.cpp" line="76"/>
        <location filename="../main_dlg_files.cpp" line="242"/>
        <source>清空列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="299"/>
        <location filename="../main_dlg_feedback.cpp" line="76"/>
        <location filename="../main_dlg_files.cpp" line="242"/>
        <source>清空文本</source>
        <translation>Clear text</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="345"/>
        <source>临时文件夹无法写入，文字没有转换。</source>
        <translation>The temporary folder is not writable; the text was not converted.</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="370"/>
        <location filename="../c_main_dlg.cpp" line="390"/>
        <source>音频文件加载中，请稍等...</source>
        <translation>Loading the audio, please wait...</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="425"/>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="427"/>
        <source>语音模型…</source>
        <translation>Speech models…</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="71"/>
        <source>时长(s)</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="75"/>
        <source>字数</source>
        <translation>Characters</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="82"/>
        <source>读取该文件失败，如需要帮助请联系客服！</source>
        <translation>The file could not be read. Contact support if you need help!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="134"/>
        <source>转换失败：</source>
        <translation>Conversion failed:</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="144"/>
        <source>转换失败</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="164"/>
        <location filename="../main_dlg_feedback.cpp" line="240"/>
        <location filename="../main_dlg_feedback.cpp" line="254"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="164"/>
        <source>软件正处于转换状态，</source>
        <translation>A conversion is running.</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="164"/>
        <source>是否立即退出？</source>
        <translation>Quit now?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="165"/>
        <location filename="../main_dlg_feedback.cpp" line="240"/>
        <location filename="../main_dlg_feedback.cpp" line="254"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="165"/>
        <location filename="../main_dlg_feedback.cpp" line="240"/>
        <location filename="../main_dlg_feedback.cpp" line="246"/>
        <location filename="../main_dlg_feedback.cpp" line="259"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="192"/>
        <source>正在结束转换，请稍候...</source>
        <translation>Ending the conversion, please wait...</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="200"/>
        <source>正在结束转换，请稍候...（已等待 %1 秒）</source>
        <translation>Ending the conversion, please wait... (%1 s so far)</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="240"/>
        <location filename="../main_dlg_feedback.cpp" line="254"/>
        <source>当前已是最新版！</source>
        <translation>You have the latest version!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="243"/>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="243"/>
        <source>发现新版本，是否立即升级到最新版本？</source>
        <translation>A new version is available. Update now?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="244"/>
        <source>1、修复预览偶尔导致程序崩溃的问题；</source>
        <translation>1. Fixes an occasional crash during preview;</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="244"/>
        <source>2、优化程序,提升程序的运行效率；</source>
        <translation>2. Makes the program faster;</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="245"/>
        <source>3、修复其他累积的bug。</source>
        <translation>3. Fixes other known bugs.</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="246"/>
        <source>下载更新</source>
        <translation>Download</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="257"/>
        <source>软件更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="258"/>
        <source>下载最新版本需先关闭应用程序！</source>
        <translation>The program must close to download the new version!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="258"/>
        <source>是否关闭并更新到最新版本？</source>
        <translation>Close and update to the latest version?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="259"/>
        <source>关闭软件更新</source>
        <translation>Close and update</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="89"/>
        <source>加载中...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="112"/>
        <location filename="../main_dlg_files.cpp" line="151"/>
        <source>已过滤掉%1个不支持的格式文件！</source>
        <translation>Filtered out %1 unsupported files!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="116"/>
        <source>此目录下没可支持的格式文件！</source>
        <translation>This folder holds no supported files!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="146"/>
        <source>不支持此文件格式！</source>
        <translation>This file format is not supported!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="150"/>
        <source>选中的文件均为不支持的格式文件！</source>
        <translation>None of the chosen files is supported!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="157"/>
        <source>请选择要添加的文件夹</source>
        <translation>Choose a folder to add</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="171"/>
        <source>已过滤掉%1个不支持的格式文件。</source>
        <translation>Filtered out %1 unsupported files.</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="185"/>
        <source>源文件 (%1个)</source>
        <translation>Source files (%1)</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="202"/>
        <source>是否从列表中移除该文件？</source>
        <translation>Remove this file from the list?</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="222"/>
        <source>是否从列表中移除所有文件?</source>
        <translation>Remove all files from the list?</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="226"/>
        <source>是否清空编辑框中的所有内容？</source>
        <translation>Clear all text in the editor?</translation>
    </message>
    <message>
        <location filename="../main_dlg_settings.cpp" line="100"/>
        <source>请选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="45"/>
        <source>正在停止...</source>
        <translation>Stopping...</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="50"/>
        <source>停止转换</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="68"/>
        <source>转换已停止，这个文件没有写入。</source>
        <translation>The conversion was stopped; this file was not written.</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="68"/>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="81"/>
        <source>转换已停止，这个文件没有开始。</source>
        <translation>The conversion was stopped before this file was started.</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="81"/>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="101"/>
        <source>文字已转换为：%1</source>
        <translation>The text was converted to: %1</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="103"/>
        <source>已停止：文字没有转换，没有写入文件。</source>
        <translation>Stopped: the text was not converted and no file was written.</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="125"/>
        <source>无法读取识别的文字：</source>
        <translation>The recognised text could not be read:</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="143"/>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="146"/>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="148"/>
        <source>查看识别文字</source>
        <translation>Show recognised text</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="151"/>
        <source>查看失败原因</source>
        <translation>Show why it failed</translation>
    </message>
    <message>
        <location filename="../main_dlg_run.cpp" line="154"/>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>vlui::CTestAdapterFix</name>
    <message>
        <location filename="../c_test_adapter_fix.cpp" line="36"/>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
</context>
<context>
    <name>vlui::LoadingDlg</name>
    <message>
        <location filename="../loading_dlg.cpp" line="13"/>
        <source>正在结束当前操作...</source>
        <translation>Ending the current operation...</translation>
    </message>
    <message>
        <location filename="../loading_dlg.cpp" line="25"/>
        <source>请稍候，正在努力处理中...</source>
        <translation>Please wait, working on it...</translation>
    </message>
</context>
<context>
    <name>vlui::ModelsDlg</name>
    <message>
        <location filename="../models_dlg.cpp" line="24"/>
        <source>语音转文字</source>
        <translation>Speech to text</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="25"/>
        <source>文字转语音</source>
        <translation>Text to speech</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="32"/>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="33"/>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="40"/>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="42"/>
        <source>已安装</source>
        <translation>Installed</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="44"/>
        <source>已损坏</source>
        <translation>Damaged</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="45"/>
        <source>部分下载（%1）</source>
        <translation>Partly downloaded (%1)</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="48"/>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="69"/>
        <source>模型文件夹：%1</source>
        <translation>Models folder: %1</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="158"/>
        <source>模型服务器地址无法使用（HF_ENDPOINT=%1），需要 http:// 或 https:// 地址。</source>
        <translation>The model server address cannot be used (HF_ENDPOINT=%1); it must be an http:// or https:// address.</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="166"/>
        <source>正在连接…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="178"/>
        <source>另一个程序正在下载此模型，等它完成…</source>
        <translation>Another program is downloading this model; waiting for it to finish…</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="185"/>
        <source>%1 / %2（%3%）</source>
        <translation>%1 of %2 (%3%)</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="191"/>
        <source>正在停止…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="202"/>
        <source>%1 已下载并校验完毕，现在就可以使用。</source>
        <translation>%1 was downloaded and checked; it can be used now.</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="205"/>
        <source>%1 的下载已停止。已下载的部分会保留，再次下载时从中断处继续。</source>
        <translation>The download of %1 was stopped. What was fetched is kept; downloading again goes on from there.</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="207"/>
        <source>%1 无法下载：%2</source>
        <translation>%1 could not be downloaded: %2</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="225"/>
        <source>是否删除模型 %1？</source>
        <translation>Remove the model %1?</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="225"/>
        <source>它的文件将从模型文件夹中删除。</source>
        <translation>Its files are deleted from the models folder.</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="236"/>
        <source>%1 已删除。</source>
        <translation>%1 was removed.</translation>
    </message>
    <message>
        <location filename="../models_dlg.cpp" line="239"/>
        <source>%1 无法删除：%2</source>
        <translation>%1 could not be removed: %2</translation>
    </message>
</context>
<context>
    <name>vlui::PreviewPlayer</name>
    <message>
        <location filename="../preview_player.cpp" line="24"/>
        <source>试听的音频没有生成，无法播放。</source>
        <translation>The try-listen audio was not made; there is nothing to play.</translation>
    </message>
    <message>
        <location filename="../preview_player.cpp" line="25"/>
        <source>没有可用的音频输出设备，无法试听。</source>
        <translation>There is no audio output device; nothing can be played.</translation>
    </message>
    <message>
        <location filename="../preview_player.cpp" line="33"/>
        <source>试听的音频无法播放：%1</source>
        <translation>The try-listen audio cannot be played: %1</translation>
    </message>
</context>
<context>
    <name>vlui::RunNotice</name>
    <message>
        <location filename="../run_notice.cpp" line="31"/>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../run_notice.cpp" line="37"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>vlui::StartTexts</name>
    <message>
        <location filename="../start_texts_qt.cpp" line="14"/>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="15"/>
        <source>发现新版本，是否立即升级到最新版本?</source>
        <translation>A new version is available. Update now?</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="16"/>
        <source>下载更新</source>
        <translation>Download</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="17"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="18"/>
        <source>无法启动升级程序</source>
        <translation>The updater could not be started</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="19"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="20"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="21"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="22"/>
        <source>无法加载DLL,catchhelper.dll</source>
        <translation>The crash reporter libcatchhelper.so could not be loaded</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="23"/>
        <source>无法获取导出函数,getBLLDumpCatchMgrExportInterface</source>
        <translation>The crash reporter has no getBLLDumpCatchMgrExportInterface function</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="24"/>
        <source>函数返回空,getBLLDumpCatchMgrExportInterface</source>
        <translation>getBLLDumpCatchMgrExportInterface returned nothing</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="25"/>
        <source>磁盘( %1 )剩余空间过小！</source>
        <translation>The disk (%1) is almost full!</translation>
    </message>
    <message>
        <location filename="../start_texts_qt.cpp" line="26"/>
        <source>请及时清理磁盘( %1 )，避免影响程序的正常运行!</source>
        <translation>Please free some space on the disk (%1) so that the program keeps working!</translation>
    </message>
</context>
<context>
    <name>vlui::TextViewDlg</name>
    <message>
        <location filename="../text_view_dlg.cpp" line="15"/>
        <source>识别的文字：%1</source>
        <translation>Recognised text: %1</translation>
    </message>
    <message>
        <location filename="../text_view_dlg.cpp" line="25"/>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <location filename="../text_view_dlg.cpp" line="28"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>notices</name>
    <message>
        <source>当前音频文件质量过差，</source>
        <translation>The audio of this file is too poor.</translation>
    </message>
    <message>
        <source>请上传清晰的音频。</source>
        <translation>Please use a clear recording.</translation>
    </message>
    <message>
        <source>当前音频文件无法转换，</source>
        <translation>This audio file cannot be converted.</translation>
    </message>
    <message>
        <source>请联系客服，谢谢。</source>
        <translation>Please contact support. Thank you.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>云端服务拒绝了账号的 APIKey 或 SecretKey，</source>
        <translation>The cloud service refused the account's APIKey or SecretKey.</translation>
    </message>
    <message>
        <source>请检查设置文件中的密钥后重试。</source>
        <translation>Please check the keys in the settings file and try again.</translation>
    </message>
    <message>
        <source>云端服务出错，未能完成转换，</source>
        <translation>The cloud service failed; the conversion was not finished.</translation>
    </message>
    <message>
        <source>请稍后重试；详细原因见失败的提示。</source>
        <translation>Please try again later; the failed file's tooltip says why.</translation>
    </message>
    <message>
        <source>当前网络不稳定，</source>
        <translation>The network is unstable.</translation>
    </message>
    <message>
        <source>请关闭软件后重试。</source>
        <translation>Please close the program and try again.</translation>
    </message>
</context>
</TS>
