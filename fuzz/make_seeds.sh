#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets: a few small, well-formed inputs
# per target, so fuzzing starts from real structure instead of noise.
#   fuzz/make_seeds.sh OUT_DIR [BIN_DIR]
# OUT_DIR/<target>/ receives the seeds of each target. BIN_DIR holds the
# document helper build_3party and doc_streams_seed, used for the Word
# seeds (skipped without them). Nothing here is committed: every seed is
# made from the text below, by Python (python-docx), FFmpeg, LibreOffice
# and the helper.
set -euo pipefail
out=${1:?usage: make_seeds.sh OUT_DIR [BIN_DIR]}
bin=${2:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Debian's Python, where scripts/install-deps.sh puts python3-docx.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

"$py" - "$out" <<'PY'
import io, os, struct, sys, wave, math

out = sys.argv[1]

def put(target, name, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)

zh = "今天天气很好。我们去公园散步吧！你觉得怎么样？好的；走吧，"
en = "The quick brown fox jumps over the lazy dog. Is it? Yes! Fine; "
texts = {
    "ascii": en * 8,
    "zh": zh * 12,
    "mixed_crlf": (zh + "\r\n" + en + "\r\n") * 6,
    "emoji": "😀 𠀀 astral\n" * 20,
}
enc = {}
for name, t in texts.items():
    enc[name + ".utf8"] = t.encode("utf-8")
    enc[name + ".bom"] = b"\xef\xbb\xbf" + t.encode("utf-8")
    enc[name + ".le"] = b"\xff\xfe" + t.encode("utf-16-le")
    enc[name + ".be"] = b"\xfe\xff" + t.encode("utf-16-be")
    try:
        enc[name + ".gbk"] = t.encode("gb18030")
    except UnicodeEncodeError:
        pass
# Cut characters, lone CRs and invalid bytes where readers must carry over.
enc["cut.utf8"] = ("汉" * 600).encode("utf-8")[:-1]
enc["cut.gbk"] = ("汉" * 900).encode("gb18030")[:-1]
enc["odd.le"] = b"\xff\xfe" + ("ab\r\n" * 50).encode("utf-16-le") + b"x"
enc["lone_cr"] = b"a\r" * 300 + b"\r"
enc["invalid"] = bytes(range(256)) * 4
enc["surrogates.le"] = b"\xff\xfe" + b"\x00\xd8a\x00" * 40 + b"\x00\xdc"
forms = {"gbk": 0, "utf8": 1, "le": 2, "be": 2, "bom": 3}
for name, data in enc.items():
    put("text_encoding", name, data)
    code = forms.get(name.rsplit(".", 1)[-1], 1)
    put("segment_reader", name, bytes([code]) + data)
    put("document_roundtrip", name, bytes([code]) + data)

ini = ("[App]\nAppID=1\nAPIKey=key\nSecretKey=secret\n"
       "TokenUrl=http://127.0.0.1:8080\nSynthesisUrl=http://example.org/\n"
       "RecognitionUrl=https://vop.example.com\nEngine=cloud\nHelperTimeout=30\n"
       "RecognitionJobs=4\n")
put("settings", "plain.ini", ini.encode())
put("settings", "crlf.ini", ini.replace("\n", "\r\n").encode())
put("settings", "sections.ini", ("[Other]\nEngine=local\n" + ini + "[App]\nEngine=auto\n").encode())
put("settings", "userinfo.ini", b"[App]\nSynthesisUrl=http://127.0.0.1@example.org\n"
    b"TokenUrl=http://[::1]:9/\nRecognitionUrl=http://localhost.example.org\n")
# Host names in any case: "localhosT" is this machine, as the resolver sees it.
put("settings", "loopback_case.ini", b"[App]\nRecognitionUrl=http://localhosT/server_api\n"
    b"TokenUrl=http://LOCALHOST:9/\nSynthesisUrl=http://LocalHost.example.org/\n")

# FuzzedDataProvider reads strings from the front ("\\" + any byte ends
# one) and choices from the back.
def fdp(strings, tail):
    return b"".join(s.replace(b"\\", b"\\\\") + b"\\ " for s in strings) + bytes(tail)

token = b'{"access_token":"t-1","expires_in":2592000,"scope":"audio_tts_post"}'
put("service_replies", "audio", fdp([token, b"ID3\x03mp3bytes", b'{"err_no":0,"err_msg":"success.","result":["hello"],"sn":"1"}'], [0, 1, 0, 1, 0, 0]))
put("service_replies", "errors", fdp([token, b'{"err_no":502,"err_msg":"token invalid","tts_logid":7}', b'{"err_no":3301,"err_msg":"poor audio"}'], [2, 0, 0, 0, 0]))
put("service_replies", "retry", fdp([b'{"access_token":"x","expires_in":-5}', b'{"err_no":500}', b'{"err_no":3307,"result":[1]}'], [1, 1, 1, 1]))
put("service_replies", "odd", fdp([b'{"expires_in":99999999999999999999}', b"<html>portal</html>", b'[{"err_no":0}]'], [3, 0, 2, 0, 0]))

form = (b"tex=%E4%BD%A0%E5%A5%BD+world&tok=t-1&cuid=c&ctp=1&lan=zh&spd=5&pit=5&vol=5&per=0&aue=3")
speech = b"AAAAAAAAAAAAAAAAAAAAAA=="
doc = (b'{"format":"pcm","rate":16000,"channel":1,"token":"t-1","cuid":"c","len":16,'
       b'"dev_pid":1737,"speech":"' + speech + b'"}')
# tail, read from the end: method, path chosen, path index, type chosen, type index
put("request_handler", "synthesis_form", fdp([b""], []) + form + bytes([0, 1, 1, 1, 1]))
put("request_handler", "synthesis_query", fdp([form], []) + bytes([4, 1, 1, 1, 1]))
put("request_handler", "recognition", fdp([b""], []) + doc + bytes([2, 1, 2, 1, 1]))
put("request_handler", "token_query", fdp([b"grant_type=client_credentials&client_id=a&client_secret=b"], []) + bytes([4, 1, 0, 1, 0]))
put("request_handler", "token_form", fdp([b""], []) + b"grant_type=client_credentials&client_id=a&client_secret=%41" + bytes([0, 1, 0, 1, 1]))

put("form_encoding", "fields", fdp([b"a%20b+c", b"tex", "你好 & = %".encode(), b"tok", b"24.abc/def"], [2]))
put("form_encoding", "base64", fdp([b"QUJD", b"", b""], [0]))

xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
       '<w:p><w:r><w:t>Hello </w:t></w:r><w:r><w:tab/><w:t xml:space="preserve">世界 </w:t></w:r></w:p>'
       '<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>'
       '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
       '<w:r><w:fldChar w:fldCharType="end"/></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>'
       '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
       '<w:sdt><w:sdtContent><w:p><w:r><w:br/><w:t>sdt</w:t></w:r></w:p></w:sdtContent></w:sdt>'
       '</w:body></w:document>').encode()
put("docx_xml", "document.xml", xml)
put("docx_xml", "nested.xml", b"<w:document><w:body>" + b"<w:sdt>" * 300 + b"</w:sdt>" * 300 + b"</w:body></w:document>")

import zipfile
def docx(document):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("word/document.xml", document)
    return b.getvalue()
put("docx_package", "small.docx", docx(xml))
put("docx_package", "stored.docx", docx(b"<w:document><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>"))

# Audio: tiny WAV files of several shapes and a hand-made AMR-NB file.
def wav(rate, channels, width, frames):
    b = io.BytesIO()
    with wave.open(b, "wb") as w:
        w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
        pcm = bytearray()
        for i in range(frames):
            v = int(8000 * math.sin(i * 0.3))
            for _ in range(channels):
                pcm += struct.pack("<h", v) if width == 2 else bytes([(v >> 8) + 128])
        w.writeframes(bytes(pcm))
    return b.getvalue()
put("audio_input", "mono16k.wav", b"\x01" + wav(16000, 1, 2, 800))
put("audio_input", "stereo44k.wav", b"\x01" + wav(44100, 2, 2, 400))
put("audio_input", "u8_8k.wav", b"\x01" + wav(8000, 1, 1, 400))
frames = b"".join(bytes([0x3C]) + bytes((i * 7 + k) & 0xFF for k in range(31)) for i in range(10))
put("audio_input", "mode7.amr", b"\x02#!AMR\n" + frames)
put("audio_input", "mixed.amr", b"\x02#!AMR\n" + bytes([0x04]) + bytes(12) + bytes([0x7C]) + frames)
# The update service's reply: the current version, a flag, then the body.
upd = ('{"errno":1000,"res":{"OlVersion":"225","UpdateMemo":"fixes,faster",'
       '"LoadUrl":"web:http://x;QQ:12345;qq:Later"}}')
put("update_reply", "update", fdp([b"224"], []) + b"\x00" + upd.encode())
put("update_reply", "numeric", fdp([b"0999"], []) + b"\x01" + b'{"errno":"1000","res":{"OlVersion":1000}}')
put("update_reply", "other", fdp([b"2.2.4"], []) + b"\x00" + b'{"errno":1001,"res":[]}')

# Hub reply headers: a redirect carrying the linked ETag and size, then the
# storage's own reply; a git file with its blob id; a refusal.
sha = "a" * 64
put("hub_headers", "redirect", ("HTTP/1.1 302 Found\r\nLocation: https://cdn/x\r\n"
    f'X-Linked-Etag: "{sha}"\r\nX-Linked-Size: 151061672\r\n\r\n'
    'HTTP/2 200\r\ncontent-length: 151061672\r\netag: "cdn-etag"\r\n\r\n').encode())
put("hub_headers", "git", ('HTTP/1.1 200 OK\r\nETag: W/"' + "0123456789abcdef0123" * 2 + '"\r\n'
    "Content-Length: 1234\r\n\r\n").encode())
put("hub_headers", "refused", b"HTTP/1.1 401 Unauthorized\r\nx-error-code: GatedRepo\r\n\r\n")
put("hub_headers", "manifest", ("config.json\t1234\tgit blob sha1\t" + "0" * 40 + "\n"
    "model.safetensors\t151061672\tsha256\t" + sha + "\n").encode())

# A Whisper model folder's files, in the first byte's shape: 0 a
# safetensors file, 1 the three configuration files, 2 the vocabulary.
import json
def safetensors(tensors):
    header, data = {"__metadata__": {"format": "pt"}}, b""
    for name, (dtype, shape, raw) in tensors.items():
        header[name] = {"dtype": dtype, "shape": shape, "data_offsets": [len(data), len(data) + len(raw)]}
        data += raw
    h = json.dumps(header).encode()
    h += b" " * (-len(h) % 8)
    return struct.pack("<Q", len(h)) + h + data
put("whisper_metadata", "tensors", b"\x00" + safetensors({
    "w": ("F32", [2, 3], struct.pack("<6f", *range(6))),
    "h": ("F16", [4], struct.pack("<4H", 0x3C00, 0x4000, 0x7C00, 0x8001)),
    "b": ("BF16", [1, 2], struct.pack("<2H", 0x3F80, 0xFF80)),
    "e": ("F32", [0], b"")}))
net = {"d_model": 384, "encoder_layers": 4, "encoder_attention_heads": 6, "encoder_ffn_dim": 1536,
       "decoder_layers": 4, "decoder_attention_heads": 6, "decoder_ffn_dim": 1536, "num_mel_bins": 80,
       "max_source_positions": 1500, "max_target_positions": 448, "vocab_size": 51865,
       "scale_embedding": False}
pre = {"feature_size": 80, "n_fft": 400, "hop_length": 160, "sampling_rate": 16000,
       "n_samples": 480000, "nb_max_frames": 3000, "padding_value": 0.0}
gen = {"decoder_start_token_id": 50258, "eos_token_id": 50257, "no_timestamps_token_id": 50363,
       "max_initial_timestamp_index": 50, "max_length": 448, "suppress_tokens": [1, 2, 7],
       "begin_suppress_tokens": [220, 50257], "lang_to_id": {"<|en|>": 50259, "<|zh|>": 50260},
       "task_to_id": {"transcribe": 50359}, "prev_sot_token_id": 50361}
put("whisper_metadata", "config", b"\x01" + fdp([json.dumps(net).encode(), json.dumps(pre).encode()], [])
    + json.dumps(gen).encode())
# The byte alphabet of byte-level BPE: printable bytes stand for
# themselves, the others are shifted past U+0100.
alphabet = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
cp, shift = {b: b for b in alphabet}, 0
for b in range(256):
    if b not in cp:
        cp[b] = 256 + shift
        shift += 1
def key(bs):
    return "".join(chr(cp[b]) for b in bs)
vocab = {key(bytes([b])): i for i, b in enumerate(range(256))}
for i, w in enumerate([b" the", b" fox", "你".encode(), "好".encode()[:2]]):
    vocab[key(w)] = 256 + i
vocab["<|endoftext|>"] = 260
added = json.dumps({"<|startoftranscript|>": 261, "<|en|>": 262, "<|notimestamps|>": 263})
tokenizer = json.dumps({"added_tokens": [{"id": 261, "content": "<|startoftranscript|>"},
                                         {"id": 262, "content": "<|en|>"}]})
ids = struct.pack("<8h", 256, 257, 258, 259, 260, 261, 5, -3)
put("whisper_metadata", "vocab", b"\x02" + fdp([json.dumps(vocab).encode(), added.encode(), " the fox 你好".encode()], []) + ids + b"\x00")
put("whisper_metadata", "tokenizer", b"\x02" + fdp([json.dumps(vocab).encode(), tokenizer.encode(), b"the"], []) + ids + b"\x01")
PY

# MP3 seeds come from FFmpeg's LAME encoder, the way users' files are made.
if command -v ffmpeg >/dev/null 2>&1; then
  tmp=$(mktemp -d)
  for spec in "16000 1 32k" "44100 2 64k" "8000 1 8k"; do
    set -- $spec
    ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=0.1:sample_rate=$1" \
      -ac "$2" -c:a libmp3lame -b:a "$3" -y "$tmp/s.mp3"
    { printf '\000'; cat "$tmp/s.mp3"; } > "$out/audio_input/sine_$1_$2.mp3"
  done
fi

# Word documents from three writers: the helper itself, python-docx and
# LibreOffice (the last two only where installed).
work=$(mktemp -d)
trap 'rm -rf "$work" "${tmp:-}"' EXIT
mkdir -p "$out/doc_reader" "$out/docx_package" "$out/doc_streams"
printf 'First paragraph 第一段\nSecond\tcell\n第三段。\n' > "$work/in.txt"
if [ -n "$bin" ] && [ -x "$bin/build_3party" ]; then
  "$bin/build_3party" "$work/in.txt" "$out/doc_reader/helper.doc" >/dev/null 2>&1 || rm -f "$out/doc_reader/helper.doc"
  "$bin/build_3party" "$work/in.txt" "$out/docx_package/helper.docx" >/dev/null 2>&1 || rm -f "$out/docx_package/helper.docx"
fi
if "$py" -c 'import docx' 2>/dev/null; then
  "$py" - "$work/python.docx" <<'PY'
import sys, docx
d = docx.Document()
d.add_heading("Heading 标题", 1)
p = d.add_paragraph("Plain ")
p.add_run("bold").bold = True
p.add_run(" and 中文。")
t = d.add_table(rows=2, cols=2)
for r in range(2):
    for c in range(2):
        t.cell(r, c).text = f"cell {r}{c}"
d.add_paragraph("After the table\twith a tab")
d.save(sys.argv[1])
PY
  cp "$work/python.docx" "$out/docx_package/python.docx"
  "$py" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("word/document.xml"))' \
    "$work/python.docx" > "$out/docx_xml/python.xml"
  if command -v soffice >/dev/null 2>&1; then
    timeout 120 soffice -env:UserInstallation="file://$work/profile" --headless --convert-to doc \
      --outdir "$work" "$work/python.docx" >/dev/null 2>&1 || true
    [ -f "$work/python.doc" ] && cp "$work/python.doc" "$out/doc_reader/libreoffice.doc"
  fi
fi
if [ -n "$bin" ] && [ -x "$bin/doc_streams_seed" ]; then
  for doc in "$out"/doc_reader/*.doc; do
    [ -f "$doc" ] || continue
    "$bin/doc_streams_seed" "$doc" "$out/doc_streams/$(basename "$doc" .doc)" || true
  done
fi
mkdir -p "$out/doc_reader"
echo "make_seeds: $(find "$out" -type f | wc -l) seeds in $out"
