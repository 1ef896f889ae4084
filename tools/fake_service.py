#!/usr/bin/env python3
"""A stand-in of the maker's service on 127.0.0.1, for trying the configuration
installer by hand: GET /api/recursos.json (the catalogue), POST
/api/descargar.php (a configuration package with its X-File-Hash), and a
version.json that reports no update.

    tools/fake_service.py [--port 8765] [--package-dir DIR] [--catalogue FILE] [--delay SECONDS]
                          [--oversize BYTES [--framing length|close|chunked]]

Without --package-dir it serves a small sample package: a registry file for
Polyboard (UTF-16LE, as the Windows registry editor writes it) and a few
library files. The package "no_autorizado.zip" is refused with a 403. --delay
holds each download back that long (to watch the busy dialog).

--oversize answers every request, whatever its path, with status 200 and a
body of BYTES bytes (the download with its X-File-Hash), to see a client
refuse a body too large: announced in Content-Length (--framing length, the
default), ended by closing the connection (close) or sent in chunks (chunked).
After each reply one line says how much of it went out:
    enviado: POST /api/descargar.php 8388608 de 314572800 bytes (cortado por el cliente)
--port 0 takes a free port; the first line names the address either way.
Point the program at it with vadovada_service.ini:  [service] base_url=http://127.0.0.1:8765
"""
import argparse
import hashlib
import io
import json
import os
import sys
import time
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SAMPLE_REG = (
    "\ufeffWindows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 7\\Configuracion VA Dovada]\r\n"
    "\"Biblioteca\"=\"<RUTA_INSTALACION>\"\r\n"
    "\"Paquete\"=\"Muebles de cocina\"\r\n"
)

SAMPLE_FILES = {
    "Methods/VA_Dovada_Cantos.mth": "cantos 0.45 / 2.0 mm\n",
    "Methods/Ajustes/ranura_18.mth": "ranura a 18 mm\n",
    "Methods/Ajustes/valores.reg": "se copia, no se importa\n",
    "Materials/Melamina_Blanca_18.mat": "melamina blanca 18 mm\n",
    "Materials/MDF_Crudo_15.mat": "mdf crudo 15 mm\n",
    "Textures/roble.txt": "textura de roble\n",
}

CATALOGUE = {
    "cnc": {"titulo_visible": "Router CNC", "archivos": [{"nombre": "Post-procesador CNC", "archivo": "cnc.zip"}]},
    "gratis": {"archivos": [
        {"nombre": "Biblioteca básica de melaminas", "archivo": "basica.zip"},
        {"nombre": "Herrajes estándar", "archivo": "herrajes.zip"}]},
    "profesional": {"titulo_visible": "Plan Profesional", "archivos": [
        {"nombre": "Cocinas modulares completas", "archivo": "cocinas.zip"},
        {"nombre": "Closets y vestidores", "archivo": "closets.zip"},
        {"nombre": "Recurso sin licencia", "archivo": "no_autorizado.zip"}]},
    "master": {"archivos": [{"nombre": "Todo incluido", "archivo": "master.zip"}]},
    "campana": {"titulo_visible": "Campaña de temporada", "archivos": [{"nombre": "Muebles de baño", "archivo": "bano.zip"}]},
}


def build_package(folder):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        if folder:
            for root, _, files in os.walk(folder):
                for name in files:
                    path = os.path.join(root, name)
                    z.write(path, os.path.relpath(path, folder))
        else:
            z.writestr("configuracion.reg", SAMPLE_REG.encode("utf-16-le"))
            for name, text in SAMPLE_FILES.items():
                z.writestr(name, text.encode("utf-8"))
    return out.getvalue()


BLOCK = 64 * 1024


def pattern_block():
    """64 KiB of bytes that differ along the block (what an oversized body repeats)."""
    return bytes((i * 7 + i // 251) % 256 for i in range(BLOCK))


def oversize_hash(size):
    digest = hashlib.sha256()
    block, left = pattern_block(), size
    while left > 0:
        digest.update(block[:min(left, BLOCK)])
        left -= BLOCK
    return digest.hexdigest()


class Handler(BaseHTTPRequestHandler):
    # HTTP/1.1 for chunked replies; every reply here says how it ends.
    protocol_version = "HTTP/1.1"
    package = b""
    catalogue = b""
    delay = 0.0
    oversize = 0
    oversize_hash = ""
    framing = "length"

    def reply(self, status, body, kind="application/json", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def reply_oversized(self):
        """Sends the oversized body in blocks until all of it is out or the
        client closes, then says how much went out."""
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("X-File-Hash", self.oversize_hash)
        if self.framing == "length":
            self.send_header("Content-Length", str(self.oversize))
        elif self.framing == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        sent, block, ending = 0, pattern_block(), "completo"
        try:
            self.end_headers()
            while sent < self.oversize:
                piece = block[:min(BLOCK, self.oversize - sent)]
                if self.framing == "chunked":
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                sent += len(piece)
            if self.framing == "chunked":
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            ending = "cortado por el cliente"
        self.close_connection = True
        print(f"enviado: {self.command} {self.path} {sent} de {self.oversize} bytes ({ending})", flush=True)

    def do_GET(self):
        if self.oversize:
            self.reply_oversized()
        elif self.path == "/api/recursos.json":
            self.reply(200, self.catalogue)
        elif self.path == "/api/version.json":
            self.reply(200, json.dumps({"version": "2.4.0"}).encode())
        else:
            self.reply(404, b'{"error": "no encontrado"}')

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        try:
            request = json.loads(self.rfile.read(length) or b"{}")
        except ValueError:
            request = {}
        if self.oversize:
            self.reply_oversized()
            return
        if self.path != "/api/descargar.php":
            self.reply(404, b'{"error": "no encontrado"}')
            return
        print(f"descarga: categoria={request.get('categoria')!r} archivo={request.get('archivo')!r}", flush=True)
        if request.get("archivo") == "no_autorizado.zip":
            self.reply(403, json.dumps({"error": "Su licencia no incluye este recurso."}).encode())
            return
        time.sleep(self.delay)
        digest = hashlib.sha256(self.package).hexdigest()
        self.reply(200, self.package, "application/zip", [("X-File-Hash", digest)])

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--package-dir")
    parser.add_argument("--catalogue")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--oversize", type=int, default=0)
    parser.add_argument("--framing", choices=["length", "close", "chunked"], default="length")
    args = parser.parse_args()
    Handler.delay = args.delay
    Handler.oversize = args.oversize
    Handler.framing = args.framing
    if args.oversize:
        Handler.oversize_hash = oversize_hash(args.oversize)
    Handler.package = build_package(args.package_dir)
    if args.catalogue:
        with open(args.catalogue, "rb") as f:
            Handler.catalogue = f.read()
    else:
        Handler.catalogue = json.dumps(CATALOGUE, ensure_ascii=False).encode("utf-8")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"servicio de prueba en http://127.0.0.1:{server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
