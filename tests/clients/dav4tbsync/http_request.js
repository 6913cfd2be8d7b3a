// The sync framework's HttpRequest, with the XHR interface that the add-on uses, on Node's http. Like the mail
// program's channels it sends credentials only when a challenge asks for them, names the realm of the challenge to
// `realmCallback`, and follows redirects with the same method and body, telling of a permanent one.
"use strict";

const http = require("http");

// Credentials by "prePath realm", as the mail program's password manager keeps them for its own requests.
const logins = new Map();

function challengeRealm(challenges) {
  const basic = challenges.find((value) => /^basic\b/i.test(value));
  if (!basic) return null;
  const realm = /realm="([^"]*)"/i.exec(basic);
  return realm ? realm[1] : "";
}

function send(url, method, headers, body, timeout) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, headers: { ...headers, "Content-Length": String(body.length) }, timeout },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        // Each challenge is a header of its own, which Node would join into one.
        const challenges = response.rawHeaders.filter((_, i) => i % 2 === 1 && /^www-authenticate$/i.test(response.rawHeaders[i - 1]));
        response.on("end", () => resolve({ status: response.statusCode, statusText: response.statusMessage,
          headers: response.headers, challenges, text: Buffer.concat(chunks).toString("utf8") }));
      });
    request.on("timeout", () => { request.destroy(); reject(new Error("timeout")); });
    request.on("error", reject);
    request.end(body);
  });
}

/// One request with the mail program's ways: a challenge answered with the given credentials, or with those kept for
/// the realm; redirects followed. `onRealm` hears each realm that challenged.
async function exchange({ url, method, headers = {}, body = "", user = null, password = null, timeout = 60000,
                          onRealm = () => {} }) {
  let address = new URL(url);
  let permanentlyRedirectedUrl = null;
  const data = Buffer.from(body || "", "utf8");
  for (let hops = 0; hops < 10; hops++) {
    let response = await send(address, method, headers, data, timeout);
    if (response.status === 401) {
      const realm = challengeRealm(response.challenges);
      if (realm !== null) {
        onRealm(realm, address.host);
        const kept = logins.get(`${address.protocol}//${address.host} ${realm}`);
        const login = user !== null ? { user, password } : kept;
        if (login) {
          const authorization = "Basic " + Buffer.from(`${login.user}:${login.password}`).toString("base64");
          response = await send(address, method, { ...headers, Authorization: authorization }, data, timeout);
        }
      }
    }
    if ([301, 302, 307, 308].includes(response.status) && response.headers.location) {
      address = new URL(response.headers.location, address);
      if (response.status === 301 || response.status === 308) permanentlyRedirectedUrl = address.href;
      continue;
    }
    return { ...response, url: address.href, permanentlyRedirectedUrl };
  }
  throw new Error(`too many redirects from ${url}`);
}

class HttpRequest {
  constructor() {
    this.headers = {};
    this.status = 0;
    this.responseText = "";
  }
  open(method, url, async, user, password) {
    Object.assign(this, { method, url, user: user ?? null, password: password ?? null });
  }
  setContainerRealm() {}
  clearContainerCache() {}
  setRequestHeader(name, value) { this.headers[name] = String(value); }
  getResponseHeader(name) {
    const value = this.responseHeaders?.[name.toLowerCase()];
    return value === undefined ? null : [].concat(value).join(", ");
  }
  send(body) {
    exchange({
      url: this.url, method: this.method, headers: this.headers, body: body ?? "", user: this.user,
      password: this.password, timeout: this.timeout, onRealm: (realm, host) => this.realmCallback?.(this.user, realm, host),
    }).then((response) => {
      this.status = response.status;
      this.statusText = response.statusText;
      this.responseHeaders = response.headers;
      this.responseText = response.text;
      this.responseURL = response.url;
      this.permanentlyRedirectedUrl = response.permanentlyRedirectedUrl;
      this.onload?.();
    }, () => this.onerror?.());
  }
}

module.exports = { HttpRequest, exchange, logins };
