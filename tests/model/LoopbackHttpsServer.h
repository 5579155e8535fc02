/*
 * Runs a scriptable HTTPS endpoint, with plain files in one folder as the channel between C++ and
 * Python. TestCertificates::create makes the PEM files first, and two of their paths go to the
 * server's constructor. start then writes the route table and the script, launches it and waits
 * for port.txt, so getPort has a usable value only after start returned true. From there setRoute
 * and clearRoutes rewrite routes.json from the map kept here, while getRequests turns the script's
 * log back into SeenRequest values.
 */
#pragma once

// A real HTTPS server on 127.0.0.1 for the image client's tests: a small Python 3 script (http.server
// behind ssl) that the test writes into its folder and starts as a child process. It answers from a
// route table the test writes (routes.json, read again for every request) and logs every request it
// receives (requests.log, one JSON line each). Each request gets its own thread, so a stalled route
// does not hold up the others. The server ends with the test process, also when that one crashes.
//
// Its certificates come from a throw-away certificate authority made with the openssl command at
// test time (TestCertificates); a second, unrelated authority signs the certificate of a rogue
// server. Nothing here makes the client trust either authority: the test does that.

#include "model/ImageServiceBackend.h"

#include <map>

namespace velunor::test
{
    /** Two certificate authorities, each with a server certificate for "localhost" and
        127.0.0.1: "trusted" (the one a test trusts) and "rogue" (one it does not). */
    struct TestCertificates
    {
        juce::File folder;

        // The getters only build paths and do not check that the files exist. The names must match
        // what create puts together from prefix, dash and file, for example "trusted" and "ca.pem"
        // for trusted-ca.pem.
        juce::File getTrustedCa() const         { return folder.getChildFile ("trusted-ca.pem"); }
        juce::File getServerCertificate() const { return folder.getChildFile ("trusted-server.pem"); }
        juce::File getServerKey() const         { return folder.getChildFile ("trusted-server.key"); }
        juce::File getRogueCertificate() const  { return folder.getChildFile ("rogue-server.pem"); }
        juce::File getRogueKey() const          { return folder.getChildFile ("rogue-server.key"); }

        /** Makes both authorities and their server certificates in the folder. */
        static bool create (const juce::File& folder, TestCertificates& result, juce::String& error)
        {
            folder.createDirectory();
            result.folder = folder;

            const auto extensions = folder.getChildFile ("server-extensions.cnf");
            // The certificate has to cover both names the server is reached by, getHostName and
            // getOtherHostName, because TLS clients match the host against subjectAltName. The
            // signing command below takes these extensions from this file through -extfile.
            extensions.replaceWithText ("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                        "basicConstraints=CA:FALSE\n"
                                        "keyUsage=digitalSignature\n"
                                        "extendedKeyUsage=serverAuth\n");

            for (auto name : { "trusted", "rogue" })
            {
                const juce::String prefix (name);
                const auto path = [&] (const juce::String& file) { return folder.getChildFile (prefix + "-" + file).getFullPathName(); };

                // The order matters: the first command makes the self-signed authority, the second
                // a server key with a signing request, and the third signs that request with the
                // authority's key. -nodes leaves the keys without a passphrase, so that nothing
                // stops to ask for one.
                const juce::StringArray commands[] = {
                    { "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", path ("ca.key"), "-out", path ("ca.pem"), "-days", "2", "-subj", "/CN=Velunor test CA " + prefix },
                    { "openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", path ("server.key"), "-out", path ("server.csr"), "-subj", "/CN=localhost" },
                    { "openssl", "x509", "-req", "-in", path ("server.csr"), "-CA", path ("ca.pem"), "-CAkey", path ("ca.key"),
                      "-CAcreateserial", "-out", path ("server.pem"), "-days", "2", "-extfile", extensions.getFullPathName() }
                };

                for (auto& command : commands)
                {
                    juce::ChildProcess process;

                    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
                    {
                        error = "cannot run openssl (Debian package \"openssl\")";
                        return false;
                    }

                    // Reading comes before waiting, since a child that fills its output pipe would
                    // block until somebody reads it. The read returns when the output is closed,
                    // and the wait then lets the process finish so that its exit code can be
                    // fetched.
                    const auto output = process.readAllProcessOutput();
                    process.waitForProcessToFinish (30000);

                    if (process.getExitCode() != 0)
                    {
                        error = command.joinIntoString (" ") + " failed: " + output;
                        return false;
                    }
                }
            }

            return true;
        }
    };

    class LoopbackHttpsServer final : public ImageServiceBackend
    {
    public:
        /** A server in the work folder with that certificate; call start. */
        LoopbackHttpsServer (const juce::File& workFolder, const juce::File& certificate, const juce::File& key)
            : folder (workFolder), certificateFile (certificate), keyFile (key)
        {
            folder.createDirectory();
        }

        // Waits after the kill, so that the child has normally stopped using the folder when the
        // destructor returns. If the test process dies without getting here, the script notices
        // that its parent has changed and ends itself.
        ~LoopbackHttpsServer() override
        {
            if (process.isRunning())
            {
                process.kill();
                process.waitForProcessToFinish (10000);
            }
        }

        bool start (juce::String& error)
        {
            // Written before the launch, so routes set before start are served from the first
            // request on.
            writeRoutes();

            const auto script = folder.getChildFile ("image_service.py");
            script.replaceWithText (scriptText());

            const auto python = juce::File ("/usr/bin/python3").existsAsFile() ? juce::String ("/usr/bin/python3")
                                                                                : juce::String ("python3");
            const auto portFile = folder.getChildFile ("port.txt");
            // A port file left by an earlier start in this folder would end the wait below at once
            // and give the old port.
            portFile.deleteFile();

            if (! process.start (juce::StringArray { python, script.getFullPathName(), folder.getFullPathName(),
                                                      certificateFile.getFullPathName(), keyFile.getFullPathName() }, 0))
            {
                error = "cannot start python3 (Debian package \"python3\")";
                return false;
            }

            // Waits up to about ten seconds (1000 times 10 ms) and gives up early when the script
            // has ended, for example because it could not load the certificate.
            for (int i = 0; i < 1000 && ! portFile.existsAsFile() && process.isRunning(); ++i)
                juce::Thread::sleep (10);

            // A missing file reads as empty text and so as 0, which the check below takes as a
            // failed start. The script renames the finished file into place, so a number read here
            // is complete.
            port = portFile.loadFileAsString().getIntValue();

            if (port <= 0)
            {
                error = "the test server did not start: " + folder.getChildFile ("server-errors.log").loadFileAsString();
                return false;
            }

            return true;
        }

        juce::String getHostName() const override      { return "127.0.0.1"; }
        juce::String getOtherHostName() const override { return "localhost"; }
        int getPort() const override                   { return port; }

        // The key is the method, a space and the path without a query, such as "GET /images/1",
        // because the script cuts the query off before it looks the route up. A second call with
        // the same key replaces the answer, and the next request already gets it.
        void setRoute (const juce::String& methodAndPath, const RouteAnswer& answer) override
        {
            routes[methodAndPath] = answer;
            writeRoutes();
        }

        // With an empty table the script answers requests with status 404 and an empty body.
        void clearRoutes() override
        {
            routes.clear();
            writeRoutes();
        }

        // Requests come in the order they were logged. The script logs a request before it answers
        // or stalls, so one whose answer has reached the client is already in the list, and a
        // stalled one shows up too.
        std::vector<SeenRequest> getRequests() const override
        {
            std::vector<SeenRequest> result;
            juce::StringArray lines;
            folder.getChildFile ("requests.log").readLines (lines);

            for (auto& line : lines)
            {
                const auto entry = juce::JSON::parse (line);

                // Skips what is not a complete JSON object, such as an empty line.
                if (! entry.isObject())
                    continue;

                SeenRequest r;
                r.method = entry["method"].toString();
                // The log keeps the full path; here "/a?b=1" becomes "/a", the same form the route
                // keys use.
                r.path = entry["path"].toString().upToFirstOccurrenceOf ("?", false, false);
                r.authority = entry["host"].toString();
                r.contentType = entry["contentType"].toString();
                // The body travels as hex digits so that binary data survives the JSON line:
                // "6869" becomes the two bytes of "hi".
                r.body.loadFromHexString (entry["body"].toString());

                // Compares only the start, since a charset may follow the type after a semicolon.
                if (r.contentType.startsWith ("application/x-www-form-urlencoded"))
                    parseFormBody (r.body.toString(), r.formNames, r.formValues);

                result.push_back (std::move (r));
            }

            return result;
        }

        void clearRequests() override
        {
            // The script opens the log in append mode for each request, so the next one creates
            // the file again.
            folder.getChildFile ("requests.log").deleteFile();
        }

        std::shared_ptr<PluginImageTransport> getTransport() override
        {
            return PluginImageTransport::createDefault();
        }

    private:
        void writeRoutes() const
        {
            // The DynamicObjects are reference counted and belong to the juce::var that wraps them
            // further down, so they must not be deleted by hand.
            auto* table = new juce::DynamicObject();

            for (auto& [key, answer] : routes)
            {
                auto* route = new juce::DynamicObject();
                route->setProperty ("status", answer.status);
                route->setProperty ("body", juce::String::toHexString (answer.body.getData(), (int) answer.body.getSize(), 0));
                route->setProperty ("stall", answer.stall);

                // The script sends a Location header whenever the key is present, so an empty one
                // is left out here.
                if (answer.location.isNotEmpty())
                    route->setProperty ("location", answer.location);

                table->setProperty (key, juce::var (route));
            }

            // The table is written under another name first, so that the script does not read half
            // of it while answering a request.
            const auto temporary = folder.getChildFile ("routes.tmp");
            temporary.replaceWithText (juce::JSON::toString (juce::var (table), true));
            temporary.moveFileTo (folder.getChildFile ("routes.json"));
        }

        // The script binds to port 0, which lets the system pick a free port, and reports it
        // through port.txt once TLS is set up. A request is logged after its headers and body were
        // read, so a connection that fails in the TLS handshake leaves no entry.
        static const char* scriptText()
        {
            return R"PY(import http.server, json, os, socketserver, ssl, sys, threading, time

work, certificate, key = sys.argv[1], sys.argv[2], sys.argv[3]
sys.stderr = open(os.path.join(work, "server-errors.log"), "a", buffering=1)
log_lock = threading.Lock()
parent = os.getppid()

def end_with_the_test():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)

threading.Thread(target=end_with_the_test, daemon=True).start()

def routes():
    try:
        with open(os.path.join(work, "routes.json")) as f:
            return json.load(f)
    except Exception:
        return {}

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        entry = {"method": self.command, "path": self.path, "host": self.headers.get("Host", ""),
                 "contentType": self.headers.get("Content-Type", ""), "body": body.hex()}
        with log_lock:
            with open(os.path.join(work, "requests.log"), "a") as f:
                f.write(json.dumps(entry) + "\n")
        route = routes().get(self.command + " " + self.path.split("?")[0], {"status": 404, "body": ""})
        if route.get("stall"):
            while True:
                time.sleep(1)
        data = bytes.fromhex(route.get("body", ""))
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    do_GET = answer
    do_POST = answer

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port.txt"))
server.serve_forever()
)PY";
        }

        juce::File folder, certificateFile, keyFile;
        // The full table; routes.json is rewritten from it on each change.
        std::map<juce::String, RouteAnswer> routes;
        juce::ChildProcess process;
        int port = 0;
    };
}
