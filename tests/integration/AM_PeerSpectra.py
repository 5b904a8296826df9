#!/usr/bin/env python3
# AM_PeerSpectra.py CASE=FILE.wav ...: one line per render with its spectral
# centroid (Hz) and share of energy above 5 kHz over the first 4 s, the
# frame of its first attack (a 256-frame window after the first whose peak
# is at least 0.02 and four times the loudest of the four windows before
# it; a render may open on the tail of notes the host played while it
# prepared the export) and the peak of its first 256 frames (that tail).
# Standard library only: the peer test runs it beside Ardour.
import array
import cmath
import math
import struct
import sys


def read_wav(path):
    data = open(path, 'rb').read()
    at, channels, rate = 12, 2, 48000
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if chunk == b'fmt ':
            channels, rate = struct.unpack('<HI', data[at + 10:at + 16])
        elif chunk == b'data':
            samples = array.array('f')
            samples.frombytes(data[at + 8:at + 8 + size - size % 4])
            return [sum(samples[n:n + channels]) / channels for n in range(0, len(samples), channels)], rate
        at += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")


def fft(x):
    if len(x) == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    turns = [cmath.exp(-2j * math.pi * k / len(x)) * odd[k] for k in range(len(x) // 2)]
    return [even[k] + turns[k] for k in range(len(x) // 2)] + [even[k] - turns[k] for k in range(len(x) // 2)]


def measure(samples, rate):
    size = 2048
    window = [0.5 - 0.5 * math.cos(2 * math.pi * k / size) for k in range(size)]
    power = [0.0] * (size // 2)
    segment = samples[:4 * rate]
    for start in range(0, len(segment) - size, size):
        spectrum = fft([segment[start + k] * window[k] for k in range(size)])
        for k in range(size // 2):
            power[k] += abs(spectrum[k]) ** 2
    hertz = [k * rate / size for k in range(size // 2)]
    amplitude = [math.sqrt(p) for p in power]
    centroid = sum(a * f for a, f in zip(amplitude, hertz)) / max(sum(amplitude), 1e-30)
    high = sum(p for p, f in zip(power, hertz) if f > 5000) / max(sum(power), 1e-30)
    peaks = [max(abs(v) for v in samples[n:n + 256]) for n in range(0, min(len(samples), 10 * rate), 256)]
    attack = next((w * 256 for w in range(1, len(peaks))
                   if peaks[w] >= 0.02 and peaks[w] >= 4 * max(peaks[max(0, w - 4):w] or [0.0])), -1)
    return centroid, high, attack, peaks[0] if peaks else 0.0


for argument in sys.argv[1:]:
    name, path = argument.split('=', 1)
    centroid, high, attack, lead = measure(*read_wav(path))
    print(f"{name} centroid={centroid:.0f} high={high:.3f} attack={attack} lead={lead:.4f}")
