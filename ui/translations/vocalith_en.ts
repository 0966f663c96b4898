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
        <source>语音音速：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="52"/>
        <source>语音音量：</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="55"/>
        <source>语音音调：</source>
        <translation>Pitch:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="66"/>
        <source>初始化设置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="67"/>
        <source>试听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="82"/>
        <source>识别语种：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="83"/>
        <source>识别中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="84"/>
        <source>识别英文</source>
        <translation>English</translation>
    </message>
    <message>
        <location filename="../layouts/attribute.ui" line="86"/>
        <source>输出文档格式：</source>
        <translation>Save as:</translation>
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
        <location filename="../layouts/main_wnd.ui" line="214"/>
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
        <location filename="../layouts/main_wnd.ui" line="168"/>
        <source>功能设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="191"/>
        <source>语音转文字首页</source>
        <translation>Speech to text home</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="207"/>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add files, or drop files here</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="246"/>
        <source>官方网站</source>
        <translation>Website</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="247"/>
        <source>客服QQ</source>
        <translation>QQ support</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="248"/>
        <source>微信客服</source>
        <translation>WeChat support</translation>
    </message>
    <message>
        <location filename="../layouts/main_wnd.ui" line="252"/>
        <source>版本：v2.2.4</source>
        <translation>Version: v2.2.4</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../main.cpp" line="29"/>
        <source>无法开始：</source>
        <translation>Vocalith cannot start:</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="22"/>
        <source>正在执行转换操作中！</source>
        <translation>A conversion is running!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="22"/>
        <source>请在转换完成后再执行此操作。</source>
        <translation>Please wait until the conversion has finished.</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="27"/>
        <source>音频文件</source>
        <translation>Audio files</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="28"/>
        <source>文本文件</source>
        <translation>Text files</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="57"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="60"/>
        <location filename="../tip_dlg.cpp" line="61"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../tip_dlg.cpp" line="68"/>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <location filename="../layouts/tip.ui" line="33"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../layouts/tip.ui" line="88"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../layouts/tip.ui" line="96"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>vlui::CMainDlg</name>
    <message>
        <location filename="../c_main_dlg.cpp" line="126"/>
        <source>云端服务无法使用，现用本机引擎：</source>
        <translation>The cloud service cannot be used; the local engine serves instead:</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="56"/>
        <source>Vocalith 文字语音转换</source>
        <translation>Vocalith text and speech converter</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="169"/>
        <source>语音引擎：本机</source>
        <translation>Engine: this computer</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="169"/>
        <source>语音引擎：云端服务</source>
        <translation>Engine: cloud service</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="174"/>
        <source>本机引擎只能识别英文</source>
        <translation>The local engine recognises English only</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="187"/>
        <source>请在此输入文字...</source>
        <translation>Type your text here...</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="188"/>
        <source>点击添加文件或拖拽文件到此处</source>
        <translation>Click to add files, or drop files here</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="223"/>
        <location filename="../c_main_dlg.cpp" line="239"/>
        <source>您选择了其他转换功能，是否清空当前列表？</source>
        <translation>You chose the other conversion. Clear the current list?</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="230"/>
        <location filename="../c_main_dlg.cpp" line="246"/>
        <location filename="../main_dlg_feedback.cpp" line="61"/>
        <location filename="../main_dlg_feedback.cpp" line="65"/>
        <location filename="../main_dlg_files.cpp" line="191"/>
        <source>清空列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="246"/>
        <location filename="../main_dlg_feedback.cpp" line="65"/>
        <location filename="../main_dlg_files.cpp" line="191"/>
        <source>清空文本</source>
        <translation>Clear text</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="289"/>
        <source>临时文件夹无法写入，文字没有转换。</source>
        <translation>The temporary folder is not writable; the text was not converted.</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="321"/>
        <source>音频文件加载中，请稍等</source>
        <translation>Loading the audio, please wait</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="340"/>
        <source>音频文件加载中，请稍等...</source>
        <translation>Loading the audio, please wait...</translation>
    </message>
    <message>
        <location filename="../c_main_dlg.cpp" line="367"/>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="60"/>
        <source>时长(s)</source>
        <translation>Duration</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="64"/>
        <source>字数</source>
        <translation>Characters</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="71"/>
        <source>读取该文件失败，如需要帮助请联系客服！</source>
        <translation>The file could not be read. Contact support if you need help!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="116"/>
        <source>转换失败：</source>
        <translation>Conversion failed:</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="125"/>
        <source>转换失败</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="145"/>
        <location filename="../main_dlg_feedback.cpp" line="184"/>
        <location filename="../main_dlg_feedback.cpp" line="198"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="145"/>
        <source>软件正处于转换状态，</source>
        <translation>A conversion is running.</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="145"/>
        <source>是否立即退出？</source>
        <translation>Quit now?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="146"/>
        <location filename="../main_dlg_feedback.cpp" line="184"/>
        <location filename="../main_dlg_feedback.cpp" line="198"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="146"/>
        <location filename="../main_dlg_feedback.cpp" line="184"/>
        <location filename="../main_dlg_feedback.cpp" line="190"/>
        <location filename="../main_dlg_feedback.cpp" line="203"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="184"/>
        <location filename="../main_dlg_feedback.cpp" line="198"/>
        <source>当前已是最新版！</source>
        <translation>You have the latest version!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="187"/>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="187"/>
        <source>发现新版本，是否立即升级到最新版本？</source>
        <translation>A new version is available. Update now?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="188"/>
        <source>1、修复预览偶尔导致程序崩溃的问题；</source>
        <translation>1. Fixes an occasional crash during preview;</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="188"/>
        <source>2、优化程序,提升程序的运行效率；</source>
        <translation>2. Makes the program faster;</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="189"/>
        <source>3、修复其他累积的bug。</source>
        <translation>3. Fixes other known bugs.</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="190"/>
        <source>下载更新</source>
        <translation>Download</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="201"/>
        <source>软件更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="202"/>
        <source>下载最新版本需先关闭应用程序！</source>
        <translation>The program must close to download the new version!</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="202"/>
        <source>是否关闭并更新到最新版本？</source>
        <translation>Close and update to the latest version?</translation>
    </message>
    <message>
        <location filename="../main_dlg_feedback.cpp" line="203"/>
        <source>关闭软件更新</source>
        <translation>Close and update</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="55"/>
        <source>加载中...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="81"/>
        <location filename="../main_dlg_files.cpp" line="109"/>
        <source>已过滤掉%1个不支持的格式文件！</source>
        <translation>Filtered out %1 unsupported files!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="85"/>
        <source>此目录下没可支持的格式文件！</source>
        <translation>This folder holds no supported files!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="104"/>
        <source>不支持此文件格式！</source>
        <translation>This file format is not supported!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="108"/>
        <source>选中的文件均为不支持的格式文件！</source>
        <translation>None of the chosen files is supported!</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="113"/>
        <source>请选择要添加的文件夹</source>
        <translation>Choose a folder to add</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="124"/>
        <source>已过滤掉</source>
        <translation>Filtered out </translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="124"/>
        <source>个不支持的格式文件。</source>
        <translation> unsupported files were filtered out.</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="138"/>
        <source>源文件 (%1个)</source>
        <translation>Source files (%1)</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="155"/>
        <source>是否从列表中移除该文件？</source>
        <translation>Remove this file from the list?</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="175"/>
        <source>是否从列表中移除所有文件?</source>
        <translation>Remove all files from the list?</translation>
    </message>
    <message>
        <location filename="../main_dlg_files.cpp" line="179"/>
        <source>是否清空编辑框中的所有内容？</source>
        <translation>Clear all text in the editor?</translation>
    </message>
    <message>
        <location filename="../main_dlg_settings.cpp" line="78"/>
        <source>请选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
</context>
<context>
    <name>vlui::CTestAdapterFix</name>
    <message>
        <location filename="../c_test_adapter_fix.cpp" line="34"/>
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
        <location filename="../loading_dlg.cpp" line="24"/>
        <source>请稍候，正在努力处理中...</source>
        <translation>Please wait, working on it...</translation>
    </message>
</context>
</TS>
