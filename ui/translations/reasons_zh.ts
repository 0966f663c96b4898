<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>reasons</name>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>stopped before the file was finished</source>
        <translation>文件完成前已停止</translation>
    </message>
    <message>
        <source>stopped before the file was started</source>
        <translation>文件开始前已停止</translation>
    </message>
    <message>
        <source>not started: stopped</source>
        <translation>未开始：已停止</translation>
    </message>
    <message>
        <source>no speech was recognised</source>
        <translation>没有识别到语音</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>the text is empty</source>
        <translation>文本是空的</translation>
    </message>
    <message>
        <source>the text could not be read</source>
        <translation>文本无法读取</translation>
    </message>
    <message>
        <source>the text file could not be read</source>
        <translation>文本文件无法读取</translation>
    </message>
    <message>
        <source>the typed text could not be read</source>
        <translation>输入的文字无法读取</translation>
    </message>
    <message>
        <source>the file holds no readable text</source>
        <translation>文件里没有可读的文字</translation>
    </message>
    <message>
        <source>the text file is too large</source>
        <translation>文本文件太大</translation>
    </message>
    <message>
        <source>cannot open the text file</source>
        <translation>无法打开文本文件</translation>
    </message>
    <message>
        <source>cannot read the text file</source>
        <translation>无法读取文本文件</translation>
    </message>
    <message>
        <source>the file is no longer in the list</source>
        <translation>文件已不在列表中</translation>
    </message>
    <message>
        <source>no output format was chosen</source>
        <translation>没有选择输出格式</translation>
    </message>
    <message>
        <source>no output name</source>
        <translation>没有输出文件名</translation>
    </message>
    <message>
        <source>the output format is not an audio format</source>
        <translation>输出格式不是音频格式</translation>
    </message>
    <message>
        <source>a recording converts to txt, doc, docx, srt or vtt</source>
        <translation>录音只能转换为 txt、doc、docx、srt 或 vtt</translation>
    </message>
    <message>
        <source>only texts have a spoken preview</source>
        <translation>只有文本可以试听</translation>
    </message>
    <message>
        <source>the audio file could not be written</source>
        <translation>音频文件无法写入</translation>
    </message>
    <message>
        <source>the text file could not be written</source>
        <translation>文本文件无法写入</translation>
    </message>
    <message>
        <source>the subtitles could not be written</source>
        <translation>字幕无法写入</translation>
    </message>
    <message>
        <source>the recognised text could not be written</source>
        <translation>识别的文字无法写入</translation>
    </message>
    <message>
        <source>the Word document could not be written</source>
        <translation>Word 文档无法写入</translation>
    </message>
    <message>
        <source>the Word document could not be converted to text</source>
        <translation>Word 文档无法转换为文字</translation>
    </message>
    <message>
        <source>the output file could not be created in %1</source>
        <translation>无法在 %1 中创建输出文件</translation>
    </message>
    <message>
        <source>the output file is the document itself</source>
        <translation>输出文件就是文档本身</translation>
    </message>
    <message>
        <source>the finished file could not be named %1</source>
        <translation>完成的文件无法命名为 %1</translation>
    </message>
    <message>
        <source>every variant of the name %1</source>
        <translation>名称 %1 的所有变体</translation>
    </message>
    <message>
        <source>no temporary file could be made beside %1</source>
        <translation>无法在 %1 旁边建立临时文件</translation>
    </message>
    <message>
        <source>no run folder can be made in %1</source>
        <translation>无法在 %1 中建立运行文件夹</translation>
    </message>
    <message>
        <source>the temporary folder is full or not writable</source>
        <translation>临时文件夹已满或无法写入</translation>
    </message>
    <message>
        <source>the temporary folder is not writable</source>
        <translation>临时文件夹无法写入</translation>
    </message>
    <message>
        <source>the recording could not be prepared for recognition</source>
        <translation>录音无法准备识别</translation>
    </message>
    <message>
        <source>the recording's audio is too poor to be recognised</source>
        <translation>录音质量太差，无法识别</translation>
    </message>
    <message>
        <source>no audio could be decoded from %1</source>
        <translation>无法从 %1 解码出音频</translation>
    </message>
    <message>
        <source>out of memory while decoding %1</source>
        <translation>解码 %1 时内存不足</translation>
    </message>
    <message>
        <source>the decoded audio could not be read back</source>
        <translation>解码后的音频无法读回</translation>
    </message>
    <message>
        <source>the decoded audio could not be read back from %1</source>
        <translation>无法从 %1 读回解码后的音频</translation>
    </message>
    <message>
        <source>the audio could not be converted</source>
        <translation>音频无法转换</translation>
    </message>
    <message>
        <source>the audio could not be resampled</source>
        <translation>音频无法重新采样</translation>
    </message>
    <message>
        <source>the audio converter could not be set up</source>
        <translation>音频转换器无法建立</translation>
    </message>
    <message>
        <source>the resampler could not be set up</source>
        <translation>重新采样器无法建立</translation>
    </message>
    <message>
        <source>the audio holds no whole sample</source>
        <translation>音频中没有完整的采样</translation>
    </message>
    <message>
        <source>the audio step failed</source>
        <translation>音频处理失败</translation>
    </message>
    <message>
        <source>there is no audio to encode</source>
        <translation>没有可编码的音频</translation>
    </message>
    <message>
        <source>there is no usable audio to encode</source>
        <translation>没有可用于编码的音频</translation>
    </message>
    <message>
        <source>the Amr encoder could not be set up</source>
        <translation>Amr 编码器无法建立</translation>
    </message>
    <message>
        <source>the Amr encoder failed</source>
        <translation>Amr 编码失败</translation>
    </message>
    <message>
        <source>the Wav file could not be created</source>
        <translation>Wav 文件无法创建</translation>
    </message>
    <message>
        <source>the Wav file could not be written</source>
        <translation>Wav 文件无法写入</translation>
    </message>
    <message>
        <source>the Wav file could not be completed</source>
        <translation>Wav 文件无法完成</translation>
    </message>
    <message>
        <source>the audio's rate or channels are out of range</source>
        <translation>音频的采样率或声道数超出范围</translation>
    </message>
    <message>
        <source>the audio's rate, channels or sample format are out of range</source>
        <translation>音频的采样率、声道数或采样格式超出范围</translation>
    </message>
    <message>
        <source>the audio's rate, channels or sample size are not usable for Wav</source>
        <translation>音频的采样率、声道数或采样大小不能用于 Wav</translation>
    </message>
    <message>
        <source>the local speech engine did not synthesise the text</source>
        <translation>本机语音引擎没有合成这段文字</translation>
    </message>
    <message>
        <source>the local speech engine could not convert this recording</source>
        <translation>本机语音引擎无法转换这段录音</translation>
    </message>
    <message>
        <source>the local speech engine program is missing: %1</source>
        <translation>本机语音引擎程序不存在：%1</translation>
    </message>
    <message>
        <source>the local speech recognizer failed on this recording</source>
        <translation>本机语音识别器在这段录音上失败</translation>
    </message>
    <message>
        <source>the speech service did not synthesise the text</source>
        <translation>语音服务没有合成这段文字</translation>
    </message>
    <message>
        <source>the speech service could not convert this recording</source>
        <translation>语音服务无法转换这段录音</translation>
    </message>
    <message>
        <source>the speech service refused the text (error %1)</source>
        <translation>语音服务拒绝了这段文字（错误 %1）</translation>
    </message>
    <message>
        <source>the speech service's reply was not audio</source>
        <translation>语音服务的回复不是音频</translation>
    </message>
    <message>
        <source>the speech service's audio could not be decoded</source>
        <translation>语音服务的音频无法解码</translation>
    </message>
    <message>
        <source>the speech service's audio could not be converted</source>
        <translation>语音服务的音频无法转换</translation>
    </message>
    <message>
        <source>the speech service did not accept the access token</source>
        <translation>语音服务不接受访问令牌</translation>
    </message>
    <message>
        <source>the speech service gave no access token</source>
        <translation>语音服务没有给出访问令牌</translation>
    </message>
    <message>
        <source>the service refused the API key or secret key</source>
        <translation>服务拒绝了 API key 或 secret key</translation>
    </message>
    <message>
        <source>no speech service is set up</source>
        <translation>没有设置语音服务</translation>
    </message>
    <message>
        <source>network failure</source>
        <translation>网络故障</translation>
    </message>
    <message>
        <source>network failure talking to the service (libcurl error %1)</source>
        <translation>与服务通信时网络故障（libcurl 错误 %1）</translation>
    </message>
    <message>
        <source>out of memory while talking to the service</source>
        <translation>与服务通信时内存不足</translation>
    </message>
    <message>
        <source>the connection to the service was cut</source>
        <translation>与服务的连接中断</translation>
    </message>
    <message>
        <source>the service did not answer in time</source>
        <translation>服务没有及时回应</translation>
    </message>
    <message>
        <source>the service could not be reached (connection refused or no route)</source>
        <translation>无法连接服务（连接被拒绝或没有路由）</translation>
    </message>
    <message>
        <source>the service's host name could not be resolved</source>
        <translation>无法解析服务的主机名</translation>
    </message>
    <message>
        <source>the proxy's host name could not be resolved</source>
        <translation>无法解析代理的主机名</translation>
    </message>
    <message>
        <source>the service's reply was cut short</source>
        <translation>服务的回复被截断</translation>
    </message>
    <message>
        <source>the service's reply was larger than any reply it should send</source>
        <translation>服务的回复超出应有的大小</translation>
    </message>
    <message>
        <source>the TLS handshake with the service failed</source>
        <translation>与服务的 TLS 握手失败</translation>
    </message>
    <message>
        <source>the service's TLS certificate was not trusted</source>
        <translation>服务的 TLS 证书不受信任</translation>
    </message>
    <message>
        <source>the file of trusted certificate authorities could not be read</source>
        <translation>受信任证书颁发机构的文件无法读取</translation>
    </message>
    <message>
        <source>the local client certificate could not be used</source>
        <translation>本机客户端证书无法使用</translation>
    </message>
    <message>
        <source>the service address is not a valid URL</source>
        <translation>服务地址不是有效的网址</translation>
    </message>
    <message>
        <source>the service address uses a scheme other than http or https</source>
        <translation>服务地址使用了 http 或 https 以外的协议</translation>
    </message>
    <message>
        <source>the document helper wrote nothing</source>
        <translation>文档转换程序没有写出任何内容</translation>
    </message>
    <message>
        <source>the document helper did not finish within %1</source>
        <translation>文档转换程序没有在 %1 内完成</translation>
    </message>
    <message>
        <source>the document helper ended on signal %1</source>
        <translation>文档转换程序因信号 %1 结束</translation>
    </message>
    <message>
        <source>the document helper failed with exit code %1</source>
        <translation>文档转换程序失败，退出码 %1</translation>
    </message>
    <message>
        <source>the document's text copy could not be made</source>
        <translation>无法建立文档的文字副本</translation>
    </message>
    <message>
        <source>the disk holding %1 is full</source>
        <translation>%1 所在的磁盘已满</translation>
    </message>
    <message>
        <source>the disk holding %1 is full (no file can be added)</source>
        <translation>%1 所在的磁盘已满（无法再添加文件）</translation>
    </message>
    <message>
        <source>the disk holding %1 is full: %2 are needed, %3 are free</source>
        <translation>%1 所在的磁盘已满：需要 %2，可用 %3</translation>
    </message>
    <message>
        <source>the disk holding %1 is too full: about %2 are needed, %3 are free</source>
        <translation>%1 所在的磁盘空间不足：约需 %2，可用 %3</translation>
    </message>
    <message>
        <source>the disk holding %1 is too full: about %2 more are needed, %3 are free</source>
        <translation>%1 所在的磁盘空间不足：约还需 %2，可用 %3</translation>
    </message>
    <message>
        <source>the disk holding %1 is read-only</source>
        <translation>%1 所在的磁盘是只读的</translation>
    </message>
    <message>
        <source>the disk holding %1 reported an input/output error</source>
        <translation>%1 所在的磁盘报告了输入/输出错误</translation>
    </message>
    <message>
        <source>%1 is not writable (permission denied)</source>
        <translation>%1 无法写入（权限不足）</translation>
    </message>
    <message>
        <source>%1 cannot be read (permission denied)</source>
        <translation>%1 无法读取（权限不足）</translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>文件夹 %1 不存在</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <source>a part of %1 is not a folder</source>
        <translation>%1 的一部分不是文件夹</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 是一个文件夹</translation>
    </message>
    <message>
        <source>%1 is a link loop</source>
        <translation>%1 是循环链接</translation>
    </message>
    <message>
        <source>the name %1 is too long</source>
        <translation>名称 %1 太长</translation>
    </message>
    <message>
        <source>%1 grew larger than its disk allows</source>
        <translation>%1 超出了磁盘允许的大小</translation>
    </message>
    <message>
        <source>too many files are open</source>
        <translation>打开的文件太多</translation>
    </message>
    <message>
        <source>writing %1 failed</source>
        <translation>写入 %1 失败</translation>
    </message>
    <message>
        <source>reading %1 failed</source>
        <translation>读取 %1 失败</translation>
    </message>
    <message>
        <source>the local engine has no speech model for the language "%1"</source>
        <translation>本机引擎没有语言“%1”的语音模型</translation>
    </message>
    <message>
        <source>the speech service kept failing; try again later</source>
        <translation>语音服务一再出错，请稍后重试</translation>
    </message>
    <message>
        <source>the local speech engine cannot be started</source>
        <translation>本机语音引擎无法启动</translation>
    </message>
    <message>
        <source>the local speech engine found no espeak-ng voice data</source>
        <translation>本机语音引擎找不到 espeak-ng 的语音数据</translation>
    </message>
    <message>
        <source>the local speech engine program cannot be found</source>
        <translation>找不到本机语音引擎程序</translation>
    </message>
    <message>
        <source>the program folder is unknown</source>
        <translation>程序所在的文件夹未知</translation>
    </message>
    <message>
        <source>the local speech engine program cannot be started</source>
        <translation>本机语音引擎程序无法启动</translation>
    </message>
    <message>
        <source>the local speech engine program ended before it was ready</source>
        <translation>本机语音引擎程序在就绪前结束</translation>
    </message>
    <message>
        <source>the local speech recognizer could not load its English model</source>
        <translation>本机语音识别器无法加载英文模型</translation>
    </message>
    <message>
        <source>cloud service chosen but no APIKey/SecretKey set in %1</source>
        <translation>选择了云端服务，但 %1 中没有设置 APIKey/SecretKey</translation>
    </message>
    <message>
        <source>the run folder %1 cannot be locked</source>
        <translation>运行文件夹 %1 无法锁定</translation>
    </message>
</context>
</TS>
