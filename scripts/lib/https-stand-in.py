#!/usr/bin/python3
"""A stand-in of the maker's HTTPS server, for scripts/install-check:

  https-stand-in.py ADDRESS CERTIFICATE KEY

Serves HTTPS on ADDRESS, port 443, with the certificate (its chain) and key given, and answers
every GET with status 200 and a short body that is no signed feed, so an update check that
reaches it fails on the feed itself. Prints "serving" once it listens, then a line per request.
"""
import http.server
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<rss>a stand-in, not the maker's signed feed</rss>\n"
        self.send_response(200)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        print(format % args, flush=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    address, certificate, key = sys.argv[1:]
    server = http.server.HTTPServer((address, 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("serving", flush=True)
    server.serve_forever()
