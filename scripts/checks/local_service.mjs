// The local service started by a check: its address, read from the first line it prints once it
// listens (it is started on a free port, "--port 0"). Rejects when it ends before that.
export function serviceAddress(service) {
  return new Promise((resolve, reject) => {
    service.stdout.once('data', d => resolve(/http:\/\/127\.0\.0\.1:\d+/.exec(String(d))[0]));
    service.once('exit', code => reject(new Error(`the account service ended (${code})`)));
  });
}
