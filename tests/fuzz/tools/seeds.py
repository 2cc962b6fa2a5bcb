#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the messages and frames the tests use.
Run from the repository root: python3 tests/fuzz/tools/seeds.py (existing seeds are kept)."""
import hashlib, os, re, glob

root = os.path.join(os.path.dirname(__file__), '..', 'corpus')

# FuzzedDataProvider ends a drawn text at a backslash followed by another character.
FIM = '\\ '

def put(target, data):
    if isinstance(data, str):
        data = data.encode()
    d = os.path.join(root, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'seed-' + hashlib.sha1(data).hexdigest()[:16]), 'wb') as f:
        f.write(data)

# Bus messages as the tests write them.
msgs = []
for f in sorted(glob.glob('tests/bus/*.cpp')):
    msgs += re.findall(r'R"\((\{[^)\n]*\})\)"', open(f, encoding='utf-8').read())
msgs += ['{"json":"0045","client":"A","retornohbeat":"S"}', '{"json":"0032","client":"A","dados":"{\\"a\\":\\"}{\\"}"}',
         '{"json":"0001","controlador":"GUARITA","client":"A","id_equip":12,"rele":1}',
         '{"a":{"b":[1,{"c":"x"}]},"d":null,"e":true,"f":-1.5e3}', '{"dados":"Jo\\u00e3o \\"#\\" \\\\"}']
msgs = msgs[:30]
for m in msgs:
    put('bus_framing', m + '\r\n')
    put('json', m)
put('bus_framing', ''.join(m + '\r\n' for m in msgs[:5]))
put('bus_framing', msgs[0] + msgs[1] + '\r\nFECHAR\r\nREINICIAR' + msgs[2][:10] + '\r\n' + msgs[3])
put('bus_framing', 'linha que não é json\r\n{"json":"0004",\n"client":"A"}\r\n{"a":"b"}}{\r\n')
put('json', msgs[0] + msgs[1])
put('json', msgs[0] + '\r\n' + msgs[1] + '\r\n')
put('json', 'id_equip' + '{"json":"0001","client":"A","id_equip":"7","a":{"b":[{"c":1}]}}')
put('json', 'a.b.0.c{"a":{"b":[{"c":"x"}]}}')
put('json', '\x01\x01abc' + '{"x":1}')
put('json', '\x02' + '[[[{"a":[1,2,{"b":{}}]}]]]')

# Command-line form.
for m in msgs[:10]:
    put('linha_comando', '\x01' + m.replace('"', '#'))
put('linha_comando', 'A' + FIM + 'tipo' + FIM + 'caption #x# \\u0023' + FIM + 'id' + FIM + 'seq' + FIM + '192.168.0.1\x00')

# INI files.
for ini in ['[VelmorConfig]\nEstacao=1\nBanco=MYSQL\nUsuario_DB=\nProvider_DB=MSDASQL.1\nInstancia_DB="Velmor"\n',
            '[VelmorConfig]\r\nEstacao=3\r\nBanco=mysql\r\nUsuario_DB=velmor\r\nInstancia_DB=Velmor\r\n',
            '\n\n[VelmorConfig]\n\nEstacao = 2\n\n; comentário\nBanco=MYSQL\n\n[Outra]\nx=1,2,3\n',
            '[VelmorConfig]\nHabMensagens=S\nExibeOnLine=N\nLeitorMesa=\nMonPrincipal=1\nClientName=Portaria, Bloco A\n'
            'PortaWPP=9000\nDrvWebCam=0\n']:
    put('ini', 'Chave' + FIM + 'valor, com vírgula' + FIM + ini + '\x01')
    put('ini', ini)
# Values QSettings reads as typed data.
for v in ['@ByteArray(abc)', '@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQString\\0\\0\\0\\x6\\0\\x61)', '@Invalid()',
          '@Rect(1 2 3 4)', '@Size(1 2)', '@Point(1 2)', '@@texto', '"a", "b"', 'a\\nb\\tc\\x41\\u00e9']:
    put('ini', 'Chave' + FIM + v + FIM + '[VelmorConfig]\nEstacao=' + v + '\n\nBanco=MYSQL\n\x01')

# Texts of card codes and dates.
for t in ['12345678', '001,12345', '1234567', 'A1B2C3D', '0410A1B2C3', '01/02/2024 10:20:30', '01/02/2024 10:20',
          '31/12/2099', '2024-02-01T10:20:30', '2024-02-30 25:61:61', 'a=1&b=&c=x', '{"a":{"b":[{"c":1}]},"d":2}',
          '10101100', 'E', 'S', 'P', 'V']:
    put('conversoes', '\x00' * 24 + t)

# Guarita frames: reports of port 1 and 2 with their checksums, joined and split.
def frame(hexa):
    b = bytes.fromhex(hexa)
    return b + bytes([sum(b) % 256])
evento = frame('0004' + '00' + '1A' + 'B2C3D4' + '102030' + '150624' + '10' + '000000' + '10')
teclado = frame('0019' + '01' + '00' + '0000123456' + '150624' + '102030')
cartao = frame('002E' + '01' + '00' + '0A1B2C3D' + '01')
registro = frame('0003' + '00' + '10A1B2C3' + '0000' + '0102' + '0300' + 'FF' + '4A4F414F2020202020202020202020202020' + '00' + '1606' + '41424331323334')
for q in [evento, teclado, cartao, registro, evento + teclado + cartao, b'\x17\xff' + evento[:7], frame('0026' + '0000000000'),
          frame('0001'), frame('0043' + '0000')]:
    put('guarita', b'\x00' + q + b'\x00' * 8)
put('guarita', b'\x01' * 40)
put('guarita', b'\x02' + b'\x00' * 40)

# Nice antenna frames: replies with their 16-bit checksums, a live log, keep-alives, joined.
def wego(cmd, dados):
    n = len(dados) + 12
    corpo = bytes([n >> 8, n & 0xFF, cmd >> 8, cmd & 0xFF]) + dados
    ck = sum(corpo) % 65536
    return b'STX' + corpo + bytes([ck & 0xFF, ck >> 8]) + b'ETX'
vivo = wego(0x306, bytes.fromhex('00' + '0000' + '0301231024140509000000002a00'))
pagina = wego(0x320, bytes.fromhex('00' + '000000' + '0301231024140509000000002a00') + b'\xff' * 14)
for q in [vivo, pagina, wego(0x31A, b'\x01'), wego(0x30D, bytes.fromhex('000341011fffffff8c')), b'KS' + vivo + b'KS',
          vivo + wego(0x319, b'\xf0'), vivo[:9], b'xx' + vivo]:
    put('antena', b'\x00\x00' + q + b'\x00' * 8)
put('antena', b'\x01' * 40)
put('antena', b'\x02' * 60)

# Control iD answers.
for a in ['{"session":"mA2Sm9CaDnF8mU1qM0Xv"}', '{"session_is_valid": false}', '{}', '',
          '{"object_changes":[{"object":"access_logs","type":"inserted","values":{"id":"1","time":"1700000000",'
          '"event":"7","device_id":"123","user_id":"10","card_value":"0"}}],"device_id":123}',
          '{"users":[{"id":1,"name":"Jo\\u00e3o","password":"abc","registration":""}]}',
          '{"login":"admin","password":"admin"}', '{"error":"Session is not valid","code":1}']:
    put('controlid', '\x00' * 8 + a)
