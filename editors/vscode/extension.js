// Starts synlint-lsp for EBNF documents; the server does all the work.
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate() {
  const config = vscode.workspace.getConfiguration('synlint');
  const server = {
    command: config.get('server.path', 'synlint-lsp'),
    args: config.get('server.args', []),
    transport: TransportKind.stdio,
  };
  client = new LanguageClient('synlint', 'synlint', server, {
    documentSelector: [
      { scheme: 'file', language: 'ebnf' },
      { scheme: 'untitled', language: 'ebnf' },
    ],
  });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
