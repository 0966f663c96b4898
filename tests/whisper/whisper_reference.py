"""Reference values of a Whisper model from the transformers library on one
recording, for the numerics test of our own model code.

Writes into OUT: mel.f32 [bins x frames], mel128.f32 and filters128.f32
[freq bins x 128] (the front end of the 128-bin models, as their
preprocessor_config.json's feature_size asks), encoder.f32 [positions x d],
logits.f32 [4 x vocab] (the prompt <|startoftranscript|><|en|><|transcribe|>
<|notimestamps|>, one row per position), and tokens.json with greedy
decoding's tokens without and with timestamps; meta.json gives the shapes.
"""
import json
import sys
import wave

import numpy as np
import torch
from transformers import WhisperFeatureExtractor, WhisperForConditionalGeneration


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != 16000:
            raise SystemExit(f"{path}: need 16 kHz mono 16-bit")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.astype(np.float32) / 32768.0


def main():
    model_dir, wav_path, out = sys.argv[1:4]
    torch.set_num_threads(2)
    audio = read_wav(wav_path)
    fe = WhisperFeatureExtractor.from_pretrained(model_dir)
    features = fe(audio, sampling_rate=16000, return_tensors="pt").input_features
    model = WhisperForConditionalGeneration.from_pretrained(model_dir).eval()
    gen = model.generation_config
    prompt = [gen.decoder_start_token_id, gen.lang_to_id["<|en|>"], gen.task_to_id["transcribe"],
              gen.no_timestamps_token_id]
    with torch.no_grad():
        encoded = model.model.encoder(features).last_hidden_state
        logits = model(encoder_outputs=(encoded,), decoder_input_ids=torch.tensor([prompt])).logits
        plain = model.generate(features, language="en", task="transcribe", return_timestamps=False)
        timed = model.generate(features, language="en", task="transcribe", return_timestamps=True)
    features[0].numpy().astype("<f4").tofile(f"{out}/mel.f32")
    fe128 = WhisperFeatureExtractor(feature_size=128)
    mel128 = fe128(audio, sampling_rate=16000, return_tensors="np").input_features[0]
    mel128.astype("<f4").tofile(f"{out}/mel128.f32")
    np.asarray(fe128.mel_filters).astype("<f4").tofile(f"{out}/filters128.f32")
    encoded[0].numpy().astype("<f4").tofile(f"{out}/encoder.f32")
    logits[0].numpy().astype("<f4").tofile(f"{out}/logits.f32")
    with open(f"{out}/tokens.json", "w") as f:
        json.dump({"prompt": prompt, "plain": plain[0].tolist(), "timed": timed[0].tolist()}, f)
    with open(f"{out}/meta.json", "w") as f:
        json.dump({"mel": list(features[0].shape), "mel128": list(mel128.shape),
                   "filters128": list(np.asarray(fe128.mel_filters).shape), "encoder": list(encoded[0].shape),
                   "logits": list(logits[0].shape), "wav": wav_path}, f)


if __name__ == "__main__":
    main()
