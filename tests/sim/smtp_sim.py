#!/usr/bin/python3
"""A loopback SMTP server for the parcel notices' tests, on aiosmtpd.

TLS under a test certificate authority made on first use in --certdir (ca.pem signs
server.pem for the listening address): STARTTLS required before AUTH ("starttls"), or TLS
from the first byte ("tls"). AUTH PLAIN/LOGIN is checked against --user and --password.
Every accepted message is stored whole in --store as <n>.eml (the DATA as received) with
<n>.json (envelope: sender, recipients, login). Misbehaviours: --refuse-rcpt ADDRESS (550),
--drop (the connection is cut when the message arrives), --hang (the message is never
answered). Prints "ready <port>" once listening.
"""
import argparse
import asyncio
import json
import os
import ssl
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def certificados(pasta, host):
    os.makedirs(pasta, exist_ok=True)
    ca_key, ca, key, csr, crt = (os.path.join(pasta, n) for n in
                                 ("ca.key", "ca.pem", "server.key", "server.csr", "server.pem"))
    if os.path.exists(crt):
        return crt, key

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "30",
        "-subj", "/CN=Velmor Test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + host)
    ext = os.path.join(pasta, "san.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:%s,DNS:localhost\n" % host)
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt, "-days", "30",
        "-extfile", ext)
    return crt, key


class Guarda:
    def __init__(self, args):
        self.args = args
        self.n = len([f for f in os.listdir(args.store) if f.endswith(".eml")])

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.args.refuse_rcpt:
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.hang:
            await asyncio.sleep(3600)
        if self.args.drop:
            server.transport.abort()
            return "421 dropped"
        self.n += 1
        base = os.path.join(self.args.store, str(self.n))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        login = getattr(session, "velmor_login", None)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "login": login}, f)
        return "250 Message accepted"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--mode", choices=("starttls", "tls"), default="starttls")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--store", required=True)
    p.add_argument("--certdir", required=True)
    p.add_argument("--refuse-rcpt", action="append", default=[])
    p.add_argument("--drop", action="store_true")
    p.add_argument("--hang", action="store_true")
    args = p.parse_args()
    os.makedirs(args.store, exist_ok=True)
    crt, key = certificados(args.certdir, args.host)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(crt, key)
    guarda = Guarda(args)

    def autenticar(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        if ok:
            session.velmor_login = args.user
        return AuthResult(success=ok, handled=False)

    implicito = args.mode == "tls"
    warnings.simplefilter("ignore")

    def fabrica():
        return SMTP(guarda, hostname="velmor-sim", authenticator=autenticar, auth_required=True,
                    auth_require_tls=not implicito, tls_context=None if implicito else ctx,
                    require_starttls=not implicito)

    loop = asyncio.new_event_loop()
    servidor = loop.run_until_complete(
        loop.create_server(fabrica, args.host, args.port, ssl=ctx if implicito else None))
    porta = servidor.sockets[0].getsockname()[1]
    print("ready %d" % porta, flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
