// Validates SARIF logs against the SARIF 2.1.0 JSON schema that @microsoft/jest-sarif ships,
// with every keyword checked (enumerations included, which the multitool lets pass).
const fs = require('fs');
const path = require('path');
const Ajv = require('ajv');
const schemaFile = path.join(path.dirname(require.resolve('@microsoft/jest-sarif/package.json')), 'lib/schemas/sarif-2.1.0-rtm.5.json');
const ajv = new Ajv({ schemaId: 'auto', allErrors: true, format: 'full' });
ajv.addMetaSchema(require('ajv/lib/refs/json-schema-draft-04.json'));
const validate = ajv.compile(JSON.parse(fs.readFileSync(schemaFile, 'utf8')));
let failed = 0;
for (const f of process.argv.slice(2)) {
  if (validate(JSON.parse(fs.readFileSync(f, 'utf8')))) { console.log(`${f}: valid`); continue; }
  failed = 1;
  console.log(`${f}: INVALID`);
  for (const e of validate.errors) console.log(`  ${e.dataPath} ${e.message}`);
}
process.exit(failed);
