#!/usr/bin/python3
# A camera for the photo-station tests: an RTSP server on 127.0.0.1 serving a live MJPEG
# test picture (colour bars) at rtsp://127.0.0.1:<port>/<mount>.
#   rtsp_servidor.py <port> [mount] [width] [height] [fps]
# Prints the address once it listens; ends on SIGTERM or SIGINT.
import signal
import sys

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

Gst.init(None)
args = sys.argv[1:]
port = args[0] if len(args) > 0 else '8554'
mount = '/' + (args[1] if len(args) > 1 else 'camera').lstrip('/')
width = int(args[2]) if len(args) > 2 else 320
height = int(args[3]) if len(args) > 3 else 240
fps = int(args[4]) if len(args) > 4 else 10

server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1')
server.set_service(port)
factory = GstRtspServer.RTSPMediaFactory()
# RTP/JPEG carries only 4:2:0 or 4:2:2, hence I420.
factory.set_launch('( videotestsrc is-live=true pattern=smpte ! '
                   f'video/x-raw,format=I420,width={width},height={height},framerate={fps}/1 ! '
                   'jpegenc quality=85 ! rtpjpegpay name=pay0 pt=26 )')
factory.set_shared(True)
server.get_mount_points().add_factory(mount, factory)
if server.attach(None) == 0:
    sys.exit('cannot bind RTSP port %s' % port)
print('rtsp://127.0.0.1:%s%s' % (port, mount), flush=True)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
loop.run()
