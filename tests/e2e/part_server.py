"""A web server on the loopback address for the download tests: serves the files of one
folder, and on request answers a name with an HTTP error, sends slowly, or closes the
connection half-way through a file. Started and stopped by the tests themselves."""
import http.server
import threading
import time
from pathlib import Path


class PartServer:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.errors = {}       # file name -> HTTP status to answer instead
        self.slow = set()      # file names sent 512 bytes at a time, 50 ms apart
        self.cut = set()       # file names whose connection closes after half the file
        self.requests = []     # file names asked for, in order
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                try:
                    self.answer()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the installer stopped reading: Cancel

            def answer(self):
                name = self.path.rsplit("/", 1)[-1]
                server.requests.append(name)
                path = server.folder / name
                if name in server.errors or not path.is_file():
                    status = server.errors.get(name, 404)
                    page = f"<html><body>error {status}</body></html>".encode()
                    self.send_response(status)
                    self.send_header("Content-Length", str(len(page)))
                    self.end_headers()
                    self.wfile.write(page)
                    return
                data = path.read_bytes()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if name in server.cut:
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return
                step = 512 if name in server.slow else len(data) or 1
                for at in range(0, len(data), step):
                    self.wfile.write(data[at:at + step])
                    self.wfile.flush()
                    if name in server.slow:
                        time.sleep(0.05)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def url(self, prefix=""):
        return f"http://127.0.0.1:{self.port}/parts/{prefix}"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
