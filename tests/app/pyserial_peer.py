#!/usr/bin/python3
"""lasmira-cli sim-serve against an independent RFC 2217 client (pyserial's).

The line settings are accepted, RTS reaches the simulated controller (a
request made with RTS is answered), and CTS and DSR changes arrive as
notifications. Usage: pyserial_peer.py LASMIRA-CLI TEMP-DIR
"""
import os
import socket
import subprocess
import sys
import time

import serial


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def until(what, test, seconds=2.0):
    end = time.monotonic() + seconds
    while not test():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.001)


def transact(port, request):
    """One request the controller's way: RTS up, CTS answers, bytes, RTS
    down, the answer while CTS stays up."""
    until("CTS low before the request", lambda: not port.cts)
    port.reset_input_buffer()
    port.rts = True
    until("CTS to accept the request", lambda: port.cts)
    port.write(request)
    port.flush()
    time.sleep(len(request) * 10 / 115200 + 0.005)
    port.rts = False
    answer = b""
    end = time.monotonic() + 2.0
    while time.monotonic() < end:
        waiting = port.in_waiting
        if waiting:
            answer += port.read(waiting)
        elif not port.cts:
            break
        time.sleep(0.001)
    time.sleep(0.02)
    answer += port.read(port.in_waiting)
    return answer


def main():
    cli, tmp = sys.argv[1], sys.argv[2]
    os.makedirs(tmp, exist_ok=True)
    state = os.path.join(tmp, "pyserial-peer.sim")
    if os.path.exists(state):
        os.remove(state)
    number = free_port()
    server = subprocess.Popen(
        [cli, "sim-serve", "--listen", "127.0.0.1:%d" % number, "--state", state],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = server.stdout.readline()
        assert "rfc2217://127.0.0.1:%d" % number in line, line
        # Opening negotiates 115200 8N1; pyserial refuses to open when a
        # setting is not confirmed.
        port = serial.serial_for_url("rfc2217://127.0.0.1:%d" % number, baudrate=115200,
                                     bytesize=8, parity="N", stopbits=1, timeout=1,
                                     do_not_open=True)
        # RTS would ask the controller for the line: low until a request.
        port.rts = False
        port.open()
        try:
            assert port.baudrate == 115200
            name = transact(port, bytes([0xFF, 0x19, 0x00]))
            assert name == b"\x19\x00LASMIRA SIM     ", name
            # Tracing the frame runs the machine for two seconds: DSR rises,
            # and stop brings it down.
            transact(port, bytes([0xFF, 0x0D, 0x00]))
            until("DSR high while the frame runs", lambda: port.dsr)
            transact(port, bytes([0xFF, 0x27, 0x00]))
            until("DSR low after stop", lambda: not port.dsr)
        finally:
            port.close()
    finally:
        server.terminate()
        server.wait(10)
    print("pyserial peer: settings accepted, RTS served, CTS and DSR notified")


if __name__ == "__main__":
    main()
