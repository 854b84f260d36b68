"""The microphone input as a person meets it: with a sound server the program records from
its default source while a tone plays and quits cleanly with the stream open; without any
audio input it says so in one line and runs on."""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from lumivane_e2e import Program, XServer  # noqa: E402

SANDBOX = os.path.join(os.path.dirname(__file__), "..", "support", "pulse-sandbox")


class PulseServer:
    """A private PulseAudio server whose default source is the monitor of a null sink."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="lumivane-pulse-")
        subprocess.run([SANDBOX, "start", self.dir], check=True, timeout=30,
                       stdout=subprocess.DEVNULL)
        out = subprocess.run([SANDBOX, "env", self.dir], check=True, capture_output=True,
                             text=True).stdout
        self.env = dict(line.split("=", 1) for line in out.splitlines())
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.env["XDG_RUNTIME_DIR"], "pulse", "native")
        self.players = []

    def client_env(self):
        env = dict(os.environ)
        env.update(self.env)
        return env

    def play(self, path):
        self.players.append(subprocess.Popen(
            ["paplay", "--device=lumivane_sink", "--latency-msec=20", path], env=self.client_env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def recording_clients(self):
        out = subprocess.run(["pactl", "list", "short", "source-outputs"], env=self.client_env(),
                             check=True, capture_output=True, text=True, timeout=10).stdout
        return [line for line in out.splitlines() if line.strip()]

    def stop(self):
        for p in self.players:
            p.terminate()
            p.wait()
        subprocess.run([SANDBOX, "stop", self.dir], timeout=30)
        shutil.rmtree(self.dir, ignore_errors=True)


def write_bursts(path, seconds=30):
    """Quarter seconds of a 440 Hz tone and of silence, in turn, stereo at 44100 Hz."""
    rate = 44100
    frames = bytearray()
    for i in range(int(seconds * rate)):
        on = (i // (rate // 4)) % 2 == 0
        s = int(16000 * math.sin(2 * math.pi * 440 * i / rate)) if on else 0
        frames += struct.pack("<hh", s, s)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def stream_lines(program):
    return [line for line in (program.stdout() + program.stderr()).splitlines()
            if line.startswith("[ofSoundStream")]


class RibbonAudioTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.programs = []
        self.pulse = None

    def tearDown(self):
        for p in self.programs:
            p.stop()
        if self.pulse:
            self.pulse.stop()
        self.x.stop()

    def start(self, env):
        p = Program(self.x, extra_env=env)
        self.programs.append(p)
        return p

    def test_with_a_sound_server_the_program_records_and_quits_with_the_stream_open(self):
        self.pulse = PulseServer()
        tone = os.path.join(self.pulse.dir, "bursts.wav")
        write_bursts(tone)
        self.pulse.play(tone)
        p = self.start(self.pulse.env)
        wid = p.window()
        end = time.time() + 10
        while not self.pulse.recording_clients() and time.time() < end:
            time.sleep(0.2)
        self.assertEqual(len(self.pulse.recording_clients()), 1, "the program records the default source")
        time.sleep(1.0)
        self.assertIsNone(p.proc.poll(), "the program keeps running")
        self.assertEqual(stream_lines(p), [])
        p.key(wid, "Escape")
        self.assertEqual(p.wait(), 0)
        self.assertEqual(self.pulse.recording_clients(), [])

    def test_without_audio_input_one_line_and_the_program_runs_on(self):
        scratch = tempfile.mkdtemp(prefix="lumivane-noaudio-")
        run = os.path.join(scratch, "run")
        os.makedirs(run, mode=0o700)
        client = os.path.join(scratch, "client.conf")
        with open(client, "w") as f:
            f.write("autospawn = no\n")
        # An ALSA that names a card no machine has: ALSA's library has its own say about it.
        alsa = os.path.join(scratch, "asound.conf")
        with open(alsa, "w") as f:
            f.write('ctl.!default { type hw card "lumivane_no_card" }\n'
                    'pcm.!default { type hw card "lumivane_no_card" }\n')
        env = {"XDG_RUNTIME_DIR": run, "PULSE_CLIENTCONFIG": client, "PULSE_SERVER": "unix:" + run + "/none",
               "ALSA_CONFIG_PATH": alsa}
        try:
            p = self.start(env)
            wid = p.window()
            # Set-up says it once, late on a busy machine; the program then runs on.
            end = time.time() + 15
            while not stream_lines(p) and time.time() < end:
                time.sleep(0.2)
            time.sleep(0.5)
            self.assertIsNone(p.proc.poll(), "the program keeps running")
            lines = stream_lines(p)
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].startswith("[ofSoundStream:error] no audio input"), lines[0])
            self.assertNotIn("ALSA lib", p.stdout() + p.stderr())
            p.key(wid, "Escape")
            self.assertEqual(p.wait(), 0)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
